// The JNI entry points behind org.hwid.hid.HidUtil.getCryptedHid() and
// getMachineIdentity(String). The JVM finds them by their exported names
// alone, so the public header leaves them out; these declarations are for
// the library's definitions and its own tests, with the one way both throw
// into the JVM.
#ifndef HWID_JNI_ENTRY_H
#define HWID_JNI_ENTRY_H

#include <jni.h>

extern "C" JNIEXPORT jbyteArray JNICALL Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass);
extern "C" JNIEXPORT jstring JNICALL Java_org_hwid_hid_HidUtil_machineIdentity(JNIEnv* env, jclass, jbyteArray Key);

namespace hwid {

// Leaves an exception of ClassName with Message pending in the JVM, or the
// JVM's own error when the class cannot be found.
inline void ThrowJava(JNIEnv* env, const char* ClassName, const char* Message)
{
    jclass Class = env->FindClass(ClassName);
    if (Class != nullptr)
        env->ThrowNew(Class, Message);
}

}

#endif
