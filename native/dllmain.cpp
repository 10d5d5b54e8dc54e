// libhwid's main source: the JNI entry point that returns the scrambled
// machine identity, the scrambling and hexadecimal codecs, and the
// console writers exported to native callers.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "hex_codec.h"
#include "hwid.h"
#include "hwid_scramble_key.h"
#include "identity_record.h"
#include "jni_entry.h"
// The exported probes are defined here, in this source alone.
#define HWID_DEFINE_EXPORTED_PROBES
#include "linux_platform.h"

using Kestrin::AnsiString;

template class Kestrin::BasicStringUtils<char>;

AnsiString EncodeKey(const AnsiString& sData, const AnsiString& sKey)
{
    // An empty key has no bytes to repeat: the data pass unchanged.
    if (sKey.empty())
        return sData;
    AnsiString Result(sData);
    // The loop works on plain pointers and lengths: through the strings
    // themselves, every byte written would make the compiler read both
    // strings' sizes again.
    char* Out = &Result[0];
    const char* Key = sKey.data();
    const AnsiString::size_type Length = Result.size(), KeyLength = sKey.size();
    AnsiString::size_type k = 0;
    for (AnsiString::size_type i = 0; i < Length; ++i) {
        Out[i] = static_cast<char>(Out[i] ^ Key[k]);
        if (++k == KeyLength)
            k = 0;
    }
    return Result;
}

AnsiString DecodeKey(const AnsiString& sData, const AnsiString& sKey)
{
    return EncodeKey(sData, sKey);
}

AnsiString EncodeToHex(const AnsiString& P1)
{
    AnsiString Result(2 * P1.size(), '\0');
    if (!P1.empty())
        hwid::hex::EncodeHex(reinterpret_cast<const unsigned char*>(P1.data()), P1.size(), &Result[0]);
    return Result;
}

AnsiString DecodeFromHex(const AnsiString& sData)
{
    AnsiString Result((sData.size() + 1) / 2, '\0');
    if (!sData.empty())
        hwid::hex::DecodeHex(sData.data(), sData.size(), reinterpret_cast<unsigned char*>(&Result[0]));
    return Result;
}

void flush()
{
    std::cout.flush();
}

bool SendInfoRaw(const AnsiString& P1)
{
    std::cout.write(P1.data(), static_cast<std::streamsize>(P1.size()));
    flush();
    return true;
}

bool SendInfo(const AnsiString& P1)
{
    for (AnsiString::size_type i = 0; i < P1.size(); ++i) {
        const unsigned char Byte = static_cast<unsigned char>(P1[i]);
        std::cout.write(hwid::hex::DigitPairs + 2 * Byte, 2);
    }
    flush();
    return true;
}

extern "C" char* getMacList()
{
    try {
        AnsiString MacList;
        GetMacAddres(MacList);
        char* Copy = static_cast<char*>(malloc(MacList.size() + 1));
        if (Copy != nullptr)
            memcpy(Copy, MacList.c_str(), MacList.size() + 1);
        return Copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

jbyteArray ToJavaBytes(JNIEnv* env, const AnsiString& Text)
{
    const jsize Length = static_cast<jsize>(Text.size());
    jbyteArray Array = env->NewByteArray(Length);
    if (Array == nullptr)
        return nullptr; // OutOfMemoryError is pending in the JVM.
    env->SetByteArrayRegion(Array, 0, Length, reinterpret_cast<const jbyte*>(Text.c_str()));
    return Array;
}

}

jbyteArray Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass)
{
    // Nothing may unwind into the JVM.
    try {
        const AnsiString Record = hwid::BuildIdentityRecord();
        const AnsiString EncodeString = EncodeKey(Record, HWID_SCRAMBLE_KEY);
        return ToJavaBytes(env, EncodeToHex(EncodeString));
    } catch (const std::bad_alloc&) {
        hwid::ThrowJava(env, "java/lang/OutOfMemoryError", "hwid: no memory for the identity record");
    } catch (...) {
        hwid::ThrowJava(env, "java/lang/Error", "hwid: unexpected failure while building the identity");
    }
    return nullptr;
}
