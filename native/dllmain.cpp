// libhwid's main source: the JNI entry point that returns the scrambled
// machine identity, the scrambling and hexadecimal codecs, and the
// console writers exported to native callers.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "hwid.h"
#include "hwid_scramble_key.h"
#include "identity_record.h"
#include "linux_platform.h"

using Kestrin::AnsiString;

template class Kestrin::BasicStringUtils<char>;

AnsiString EncodeKey(const AnsiString& sData, const AnsiString& sKey)
{
    // An empty key has no bytes to repeat; the data pass unchanged rather
    // than dividing by zero.
    if (sKey.empty())
        return sData;
    AnsiString Result(sData);
    const AnsiString::size_type KeyLength = sKey.size();
    AnsiString::size_type k = 0;
    for (AnsiString::size_type i = 0; i < Result.size(); ++i) {
        Result[i] = static_cast<char>(Result[i] ^ sKey[k]);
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
    for (AnsiString::size_type i = 0; i < P1.size(); ++i) {
        const unsigned char Byte = static_cast<unsigned char>(P1[i]);
        Result[2 * i] = HexDigits[Byte >> 4];
        Result[2 * i + 1] = HexDigits[Byte & 15];
    }
    return Result;
}

namespace {

// Position of c in "0123456789ABCDEF"; anything else counts as 255.
inline unsigned HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 255;
}

}

AnsiString DecodeFromHex(const AnsiString& sData)
{
    AnsiString Result((sData.size() + 1) / 2, '\0');
    for (AnsiString::size_type i = 0; i < sData.size(); i += 2) {
        const unsigned High = HexValue(sData[i]);
        // A missing second digit counts like one outside the alphabet.
        const unsigned Low = i + 1 < sData.size() ? HexValue(sData[i + 1]) : 255;
        Result[i / 2] = static_cast<char>(((High * 16) & 255) | Low);
    }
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
        std::cout.put(HexDigits[Byte >> 4]);
        std::cout.put(HexDigits[Byte & 15]);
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

void ThrowJava(JNIEnv* env, const char* ClassName, const char* Message)
{
    jclass Class = env->FindClass(ClassName);
    if (Class != nullptr)
        env->ThrowNew(Class, Message);
}

}

extern "C" JNIEXPORT jbyteArray JNICALL Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass)
{
    // Nothing may unwind into the JVM.
    try {
        const AnsiString Record = hwid::BuildIdentityRecord();
        return ToJavaBytes(env, EncodeToHex(EncodeKey(Record, HWID_SCRAMBLE_KEY)));
    } catch (const std::bad_alloc&) {
        ThrowJava(env, "java/lang/OutOfMemoryError", "hwid: no memory for the identity record");
    } catch (...) {
        ThrowJava(env, "java/lang/Error", "hwid: unexpected failure while building the identity");
    }
    return nullptr;
}
