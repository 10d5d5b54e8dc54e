// A throwaway libhwid.so that answers like the real one for a machine with
// nothing to report ("MAC: HDD: ") but leaks on purpose: built with
// HWID_LEAK_MEMORY it loses 64 bytes on every call, with
// HWID_LEAK_DESCRIPTORS one socket in every thousand calls. The thread
// test must notice either, which shows that its flatness checks can fail.
#include <jni.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hwid_scramble_key.h"

extern "C" JNIEXPORT jbyteArray JNICALL Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass)
{
#if defined(HWID_LEAK_MEMORY)
    char* Lost = static_cast<char*>(std::malloc(64));
    if (Lost != nullptr)
        std::memset(Lost, 0x5a, 64);
#elif defined(HWID_LEAK_DESCRIPTORS)
    static std::atomic<unsigned> Calls(0);
    if (++Calls % 1000 == 0)
        socket(AF_INET, SOCK_DGRAM, 0);
#endif
    const std::string Record = "MAC: HDD: ";
    const std::string Key = HWID_SCRAMBLE_KEY;
    std::string Hex;
    for (std::string::size_type i = 0; i < Record.size(); ++i) {
        const unsigned char Byte = static_cast<unsigned char>(Record[i] ^ Key[i % Key.size()]);
        Hex += "0123456789ABCDEF"[Byte >> 4];
        Hex += "0123456789ABCDEF"[Byte & 15];
    }
    jbyteArray Array = env->NewByteArray(static_cast<jsize>(Hex.size()));
    if (Array != nullptr)
        env->SetByteArrayRegion(Array, 0, static_cast<jsize>(Hex.size()),
                                reinterpret_cast<const jbyte*>(Hex.data()));
    return Array;
}
