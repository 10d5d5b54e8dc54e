// The JNI entry point behind org.hwid.hid.HidUtil.getCryptedHid(). The JVM
// finds it by its exported name alone, so the public header leaves it out;
// this declaration is for the library's definition and its own tests.
#ifndef HWID_JNI_ENTRY_H
#define HWID_JNI_ENTRY_H

#include <jni.h>

extern "C" JNIEXPORT jbyteArray JNICALL Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass);

#endif
