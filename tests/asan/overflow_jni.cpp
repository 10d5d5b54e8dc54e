// A throwaway libhwid.so whose getCryptedHid writes one byte past a heap
// buffer: loaded into the JVM with the ASan runtime preloaded, the fault
// must be reported, which shows that the JVM setup can see one.
#include <jni.h>

#include <cstdlib>
#include <cstring>

extern "C" JNIEXPORT jbyteArray JNICALL Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass)
{
    const char Text[] = "4D41433A20";
    const jsize Length = static_cast<jsize>(std::strlen(Text));
    char* Copy = static_cast<char*>(std::malloc(Length));
    std::memcpy(Copy, Text, Length + 1);
    jbyteArray Array = env->NewByteArray(Length);
    if (Array != nullptr)
        env->SetByteArrayRegion(Array, 0, Length, reinterpret_cast<const jbyte*>(Copy));
    std::free(Copy);
    return Array;
}
