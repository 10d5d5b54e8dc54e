// libhwid's main source: the JNI entry point that returns the scrambled
// machine identity, the scrambling and hexadecimal codecs, and the
// console writers exported to native callers.
#include <jni.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "hex_codec.h"
#include "hwid.h"
#include "hwid_scramble_key.h"
#include "identity_record.h"

using Kestrin::AnsiString;

template class Kestrin::BasicStringUtils<char>;

namespace {

// Out = In XOR Key, the key repeated from its first byte. The key is laid
// out repeatedly in a stretch of whole key lengths, so that the XOR runs
// over long blocks a machine word at a time instead of wrapping the key
// index at every byte.
void XorWithRepeatedKey(const char* In, std::size_t Length, const char* Key, std::size_t KeyLength, char* Out)
{
    char Repeated[1024];
    const char* Pattern = Key;
    std::size_t PatternLength = KeyLength;
    if (KeyLength <= sizeof Repeated / 2 && Length > KeyLength) {
        const std::size_t Wanted = Length < sizeof Repeated ? Length : sizeof Repeated;
        PatternLength = Wanted / KeyLength * KeyLength;
        for (std::size_t i = 0; i < PatternLength; i += KeyLength)
            memcpy(Repeated + i, Key, KeyLength);
        Pattern = Repeated;
    }

    for (std::size_t Done = 0; Done < Length; Done += PatternLength) {
        const std::size_t Block = Length - Done < PatternLength ? Length - Done : PatternLength;
        std::size_t i = 0;
        for (; i + sizeof(std::uint64_t) <= Block; i += sizeof(std::uint64_t)) {
            std::uint64_t Word, KeyWord;
            memcpy(&Word, In + Done + i, sizeof Word);
            memcpy(&KeyWord, Pattern + i, sizeof KeyWord);
            Word ^= KeyWord;
            memcpy(Out + Done + i, &Word, sizeof Word);
        }
        for (; i < Block; ++i)
            Out[Done + i] = static_cast<char>(In[Done + i] ^ Pattern[i]);
    }
}

}

AnsiString EncodeKey(const AnsiString& sData, const AnsiString& sKey)
{
    // An empty key has no bytes to repeat; the data pass unchanged rather
    // than dividing by zero.
    if (sKey.empty())
        return sData;
    AnsiString Result(sData.size(), '\0');
    if (!sData.empty())
        XorWithRepeatedKey(sData.data(), sData.size(), sKey.data(), sKey.size(), &Result[0]);
    return Result;
}

AnsiString DecodeKey(const AnsiString& sData, const AnsiString& sKey)
{
    return EncodeKey(sData, sKey);
}

AnsiString EncodeToHex(const AnsiString& P1)
{
    // The result grows a stretch at a time, each stretch encoded while the
    // zeros that resize() has just written are still in the first-level
    // cache: sized in one go, a long result would be written to memory
    // twice, once with zeros and once with digits.
    const std::size_t Stretch = 1024;
    AnsiString Result;
    Result.reserve(2 * P1.size());
    const unsigned char* In = reinterpret_cast<const unsigned char*>(P1.data());
    for (std::size_t Done = 0; Done < P1.size(); Done += Stretch) {
        const std::size_t Length = P1.size() - Done < Stretch ? P1.size() - Done : Stretch;
        Result.resize(2 * (Done + Length));
        hwid::hex::EncodeHex(In + Done, Length, &Result[2 * Done]);
    }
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
        const AnsiString EncodeString = EncodeKey(Record, HWID_SCRAMBLE_KEY);
        return ToJavaBytes(env, EncodeToHex(EncodeString));
    } catch (const std::bad_alloc&) {
        ThrowJava(env, "java/lang/OutOfMemoryError", "hwid: no memory for the identity record");
    } catch (...) {
        ThrowJava(env, "java/lang/Error", "hwid: unexpected failure while building the identity");
    }
    return nullptr;
}
