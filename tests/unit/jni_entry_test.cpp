// The JNI entry point driven through a JNIEnv of our own, so that its
// contract with the JVM can be checked where a real JVM cannot be made to
// fail: NewByteArray returning null, and memory running out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "hwid.h"
#include "hwid_scramble_key.h"
#include "identity_record.h"
#include "jni_entry.h"

namespace {

// While set, every allocation through operator new fails.
bool FailAllocations = false;

}

void* operator new(std::size_t Size)
{
    void* Memory = FailAllocations ? nullptr : std::malloc(Size ? Size : 1);
    if (Memory == nullptr)
        throw std::bad_alloc();
    return Memory;
}

void operator delete(void* Memory) noexcept
{
    std::free(Memory);
}

void operator delete(void* Memory, std::size_t) noexcept
{
    std::free(Memory);
}

namespace {

// A JNIEnv whose few functions the entry point may use record what they
// were asked to do.
struct FakeJvm {
    JNINativeInterface_ Functions {};
    JNIEnv Env {};
    bool ArrayAllocationFails = false;
    std::vector<jbyte> Array;
    bool ArrayCreated = false;
    int RegionCalls = 0;
    // These are pointers, not copies, because ThrowNew may run while
    // allocations fail.
    const char* ThrownClass = nullptr;
    const char* ThrownMessage = nullptr;

    static FakeJvm*& Active()
    {
        static FakeJvm* Current = nullptr;
        return Current;
    }
    static FakeJvm& Of(JNIEnv* env)
    {
        EXPECT_EQ(env, &Active()->Env);
        return *Active();
    }

    FakeJvm()
    {
        Active() = this;
        Functions.NewByteArray = [](JNIEnv* env, jsize Length) -> jbyteArray {
            FakeJvm& Jvm = Of(env);
            if (Jvm.ArrayAllocationFails)
                return nullptr;
            Jvm.Array.assign(static_cast<size_t>(Length), 0);
            Jvm.ArrayCreated = true;
            return reinterpret_cast<jbyteArray>(&Jvm.Array);
        };
        Functions.SetByteArrayRegion = [](JNIEnv* env, jbyteArray Array, jsize Start, jsize Length,
                                          const jbyte* Bytes) {
            FakeJvm& Jvm = Of(env);
            ++Jvm.RegionCalls;
            ASSERT_EQ(reinterpret_cast<std::vector<jbyte>*>(Array), &Jvm.Array);
            ASSERT_GE(Start, 0);
            ASSERT_LE(static_cast<size_t>(Start) + static_cast<size_t>(Length), Jvm.Array.size());
            std::copy(Bytes, Bytes + Length, Jvm.Array.begin() + Start);
        };
        Functions.FindClass = [](JNIEnv*, const char* Name) -> jclass {
            return reinterpret_cast<jclass>(const_cast<char*>(Name));
        };
        Functions.ThrowNew = [](JNIEnv* env, jclass Class, const char* Message) -> jint {
            Of(env).ThrownClass = reinterpret_cast<const char*>(Class);
            Of(env).ThrownMessage = Message;
            return 0;
        };
        Env.functions = &Functions;
    }
    ~FakeJvm() { Active() = nullptr; }
    FakeJvm(const FakeJvm&) = delete;
    FakeJvm& operator=(const FakeJvm&) = delete;
};

// Under qemu-user (HWID_EMULATOR set) a drive that answers HDIO_GET_IDENTITY
// reaches the program with 4 of its 512 bytes, the serial left as whatever
// the stack held, so two reads need not agree.
bool EmulatedWithADriveNode()
{
    if (std::getenv("HWID_EMULATOR") == nullptr)
        return false;
    for (const char* Node : hwid::FixedDriveNodes) {
        struct stat Status;
        if (stat(Node, &Status) == 0 && S_ISBLK(Status.st_mode))
            return true;
    }
    return false;
}

TEST(JniEntry, ReturnsTheScrambledRecordAsHexBytes)
{
    if (EmulatedWithADriveNode())
        GTEST_SKIP() << "a drive node is here and HWID_EMULATOR=" << std::getenv("HWID_EMULATOR")
                     << " passes 4 of its identify record's 512 bytes; this case runs on a real kernel";
    FakeJvm Jvm;
    jbyteArray Result = Java_org_hwid_hid_HidUtil_getCryptedHid(&Jvm.Env, nullptr);
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Jvm.RegionCalls, 1);
    EXPECT_EQ(Jvm.ThrownClass, nullptr);

    const std::string Hex(Jvm.Array.begin(), Jvm.Array.end());
    EXPECT_EQ(Hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const std::string Record = DecodeKey(DecodeFromHex(Hex), HWID_SCRAMBLE_KEY);
    EXPECT_EQ(Record, hwid::BuildIdentityRecord());
    EXPECT_EQ(Record.compare(0, 5, "MAC: "), 0);
    EXPECT_NE(Record.find("HDD: "), std::string::npos);
}

TEST(JniEntry, ReturnsNullAtOnceWhenTheArrayCannotBeMade)
{
    FakeJvm Jvm;
    Jvm.ArrayAllocationFails = true;
    EXPECT_EQ(Java_org_hwid_hid_HidUtil_getCryptedHid(&Jvm.Env, nullptr), nullptr);
    EXPECT_EQ(Jvm.RegionCalls, 0);
    // The JVM's own OutOfMemoryError is pending; nothing else is thrown.
    EXPECT_EQ(Jvm.ThrownClass, nullptr);
}

TEST(JniEntry, OutOfMemoryBecomesAJavaErrorNotACrash)
{
    FakeJvm Jvm;
    FailAllocations = true;
    jbyteArray Result = Java_org_hwid_hid_HidUtil_getCryptedHid(&Jvm.Env, nullptr);
    FailAllocations = false;
    EXPECT_EQ(Result, nullptr);
    EXPECT_FALSE(Jvm.ArrayCreated);
    EXPECT_STREQ(Jvm.ThrownClass, "java/lang/OutOfMemoryError");
    ASSERT_NE(Jvm.ThrownMessage, nullptr);
    EXPECT_NE(std::string(Jvm.ThrownMessage), "");
}

}
