// The machine identity's entry points: the C function of hwid.h and the JNI
// method behind org.hwid.hid.HidUtil.getMachineIdentity. Both read this
// machine's parts and compose their text under the caller's key, or under
// the build's default key when the caller gives none.
#include <jni.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "hwid.h"
#include "hwid_application_key.h"
#include "jni_entry.h"
#include "machine_identity.h"
#include "machine_parts.h"

extern "C" char* hwid_machine_identity(const unsigned char* Key, size_t KeyLength)
{
    try {
        if (Key == nullptr && KeyLength != 0) {
            errno = EINVAL;
            return nullptr;
        }
        const std::string KeyBytes = Key == nullptr ? hwid::DefaultApplicationKey()
                                                    : std::string(reinterpret_cast<const char*>(Key), KeyLength);
        if (Key == nullptr && KeyBytes.empty()) {
            errno = ENOKEY;
            return nullptr;
        }
        std::string Text;
        if (!hwid::ComposeMachineIdentity(hwid::ReadMachineParts("/"), KeyBytes, Text).empty()) {
            errno = EINVAL;
            return nullptr;
        }
        char* Copy = static_cast<char*>(malloc(Text.size() + 1));
        if (Copy == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        memcpy(Copy, Text.c_str(), Text.size() + 1);
        return Copy;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

jstring Java_org_hwid_hid_HidUtil_machineIdentity(JNIEnv* env, jclass, jbyteArray Key)
{
    // Nothing may unwind into the JVM.
    try {
        std::string KeyBytes;
        if (Key == nullptr) {
            KeyBytes = hwid::DefaultApplicationKey();
            if (KeyBytes.empty()) {
                hwid::ThrowJava(env, "java/lang/IllegalStateException",
                                "no default application key: this library was built without HWID_APPLICATION_KEY");
                return nullptr;
            }
        } else {
            const jsize Length = env->GetArrayLength(Key);
            KeyBytes.assign(static_cast<std::size_t>(Length), '\0');
            if (Length > 0)
                env->GetByteArrayRegion(Key, 0, Length, reinterpret_cast<jbyte*>(&KeyBytes[0]));
        }
        std::string Text;
        const std::string Error = hwid::ComposeMachineIdentity(hwid::ReadMachineParts("/"), KeyBytes, Text);
        if (!Error.empty()) {
            hwid::ThrowJava(env, "java/lang/IllegalArgumentException", Error.c_str());
            return nullptr;
        }
        // The text is ASCII, so its modified UTF-8 is itself.
        return env->NewStringUTF(Text.c_str());
    } catch (const std::bad_alloc&) {
        hwid::ThrowJava(env, "java/lang/OutOfMemoryError", "hwid: no memory for the machine identity");
    } catch (...) {
        hwid::ThrowJava(env, "java/lang/Error", "hwid: unexpected failure while building the machine identity");
    }
    return nullptr;
}
