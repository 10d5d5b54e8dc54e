// A native caller of libhwid that knows only the public header. It asks the
// library for the identity through the one export that builds the record,
// the JNI method behind HidUtil.getCryptedHid(), which it calls with a
// JNIEnv of its own; decodes the answer with the exported codecs; checks
// it against the MAC list; and prints what it found.
//
// Usage: hwid_consumer [ROUNDS]   (ROUNDS identities asked for, default 1)
#include <jni.h>

#include <hwid.h>

// The public edge is hwid.h and Lib/ alone: with any of libhwid's internal
// headers on the include path, this program must not build.
#if __has_include("hex_codec.h") || __has_include("identity_record.h") || __has_include("jni_entry.h") \
    || __has_include("linux_platform.h") || __has_include("probe_steps.h")
#error "an internal header of libhwid is on the consumer's include path"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

// The JNI method that libhwid exports under its JNI name; hwid.h leaves it
// out, since Java callers reach it through HidUtil.
extern "C" JNIEXPORT jbyteArray JNICALL Java_org_hwid_hid_HidUtil_getCryptedHid(JNIEnv* env, jclass);

namespace {

// The build's scramble key, given by CMake: the consumer's vendor knows it.
const std::string Key = HWID_CONSUMER_KEY;

// What the entry point did through the JNIEnv in one call.
struct JniCall {
    std::string Array;  // the byte array it made and filled
    std::string Thrown; // "class: message" of an exception it threw
};

// The call's record, kept where the JVM leaves room for its own use.
JniCall& CallOf(JNIEnv* env)
{
    return *static_cast<JniCall*>(env->functions->reserved0);
}

// The identity as getCryptedHid() hands it to Java; false, with Error set,
// when the entry point threw or answered null.
bool CryptedHid(std::string& Identity, std::string& Error)
{
    JniCall Call;
    // The four functions the entry point calls: two for its answer, two to
    // throw an error.
    JNINativeInterface_ Functions {};
    Functions.reserved0 = &Call;
    Functions.NewByteArray = [](JNIEnv* env, jsize Length) -> jbyteArray {
        std::string& Array = CallOf(env).Array;
        Array.assign(static_cast<std::size_t>(Length), '\0');
        return reinterpret_cast<jbyteArray>(&Array);
    };
    Functions.SetByteArrayRegion = [](JNIEnv* env, jbyteArray, jsize Start, jsize Length, const jbyte* Bytes) {
        CallOf(env).Array.replace(static_cast<std::size_t>(Start), static_cast<std::size_t>(Length),
                                  reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(Length));
    };
    Functions.FindClass = [](JNIEnv*, const char* Name) -> jclass {
        return reinterpret_cast<jclass>(const_cast<char*>(Name));
    };
    Functions.ThrowNew = [](JNIEnv* env, jclass Class, const char* Message) -> jint {
        CallOf(env).Thrown = std::string(reinterpret_cast<const char*>(Class)) + ": " + Message;
        return 0;
    };
    JNIEnv Env {};
    Env.functions = &Functions;

    const jbyteArray Answer = Java_org_hwid_hid_HidUtil_getCryptedHid(&Env, nullptr);
    if (!Call.Thrown.empty()) {
        Error = "the entry point threw " + Call.Thrown;
        return false;
    }
    if (Answer == nullptr) {
        Error = "the entry point answered null";
        return false;
    }
    Identity = Call.Array;
    return true;
}

int Fail(const std::string& What)
{
    std::fprintf(stderr, "hwid_consumer: %s\n", What.c_str());
    return 1;
}

}

int main(int argc, char** argv)
{
    const long Rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;

    char* MacList = getMacList();
    if (MacList == nullptr)
        return Fail("getMacList returned null");
    const std::string Macs = MacList;
    std::free(MacList);

    Kestrin::AnsiStringUtils Util;
    const std::string Words = "eth0;eth1;wlan0";
    if (Util.WordsCount(Words, ";") != 3 || Util.ExtractWord(Words, 2, ";") != "wlan0")
        return Fail("the word utilities split '" + Words + "' wrongly");

    std::string Record;
    for (long Round = 0; Round < Rounds; ++Round) {
        std::string Identity;
        std::string Error;
        if (!CryptedHid(Identity, Error))
            return Fail(Error);
        Record = DecodeKey(DecodeFromHex(Identity), Key);
        if (EncodeToHex(EncodeKey(Record, Key)) != Identity)
            return Fail("the identity does not decode to its record");
    }
    if (Record.compare(0, 5 + Macs.size(), "MAC: " + Macs) != 0)
        return Fail("the record does not start with the MAC list");

    SendInfoRaw("record: ");
    SendInfoRaw(Record);
    SendInfoRaw("\nhex:    ");
    SendInfo(Record);
    SendInfoRaw("\n");
    flush();
    return 0;
}
