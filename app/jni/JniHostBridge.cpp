/*
 * Calls static Java methods that take one string, on threads the Java VM already knows. prepare()
 * fills two maps, classes by path and method ids by path and name; callStaticVoid() reads them and
 * falls back to a look-up of its own, which it does not store. The argument passes through
 * utf8ToUtf16() to become a Java string. Look-ups and calls are followed by cleared(), because
 * most JNI functions must not run while an exception is pending.
 */
#include "app/jni/JniHostBridge.h"

#include <string_view>

#include "engine/base/Log.h"

namespace plumbrix {

namespace {

constexpr const char* kSignature = kHostMethodSignature.data();  // a literal: NUL-terminated

// Clears a pending Java exception; true when there was one.
bool cleared(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// How many bytes a sequence with this lead byte takes; 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms of ASCII, 80 to BF continue a sequence, and F5
    // upwards would pass U+10FFFF.
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

// The code point starting at `i`, moving `i` past it; -1 (past one byte) when malformed.
long decodeAt(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int n = sequenceLength(lead);
    if (n == 0 || i + n > s.size()) {
        ++i;
        return -1;
    }
    // The mask keeps the lead's payload bits and each further byte adds six: E2 82 AC gives 2,
    // 0x82, then 0x20AC.
    long cp = n == 1 ? lead : lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is read again: C3 41
            // gives U+FFFD, then A.
            ++i;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The least value that needs n bytes; anything smaller is an overlong form.
    constexpr long kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += n;
    return cp;
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        long cp = decodeAt(text, i);
        if (cp < 0) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here: its upper ten bits make D83D, its lower ten DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

JniHostBridge::JniHostBridge(JavaVM* vm) : vm_(vm) {}

JniHostBridge::~JniHostBridge() {
    JNIEnv* env = currentEnv();
    if (!env) return;  // the process is going away: the VM drops them itself
    for (auto& [path, cls] : classes_) env->DeleteGlobalRef(cls);
}

JNIEnv* JniHostBridge::currentEnv() const {
    void* env = nullptr;
    // GetEnv does not attach the thread; an unattached one gets nullptr.
    if (!vm_ || vm_->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

void JniHostBridge::prepare(JNIEnv* env) {
    for (const HostMethod& m : kHostMethods) {
        const std::string path(m.classPath), name(m.method);
        if (methods_.count({path, name})) continue;
        jclass cls = preparedClass(path);
        if (!cls) {
            jclass local = env->FindClass(path.c_str());
            if (cleared(env) || !local) continue;
            // The local reference ends with the native call; the global one also keeps the class
            // loaded, which the stored method ids depend on.
            cls = static_cast<jclass>(env->NewGlobalRef(local));
            env->DeleteLocalRef(local);
            if (!cls) continue;
            classes_[path] = cls;
        }
        jmethodID id = env->GetStaticMethodID(cls, name.c_str(), kSignature);
        if (cleared(env) || !id) continue;
        methods_[{path, name}] = id;
    }
}

bool JniHostBridge::isPrepared(const std::string& classPath, const std::string& method) const {
    return methods_.count({classPath, method}) > 0;
}

jclass JniHostBridge::preparedClass(const std::string& classPath) const {
    auto it = classes_.find(classPath);
    return it == classes_.end() ? nullptr : it->second;
}

void JniHostBridge::callStaticVoid(const std::string& classPath, const std::string& method,
                                   const std::string& arg) {
    JNIEnv* env = currentEnv();
    if (!env) {
        eng::logError("host call %s from a thread the Java VM does not know; skipped",
                      method.c_str());
        return;
    }
    jclass cls = preparedClass(classPath);
    jclass local = nullptr;
    if (!cls) {
        local = env->FindClass(classPath.c_str());
        if (cleared(env) || !local) return;
        cls = local;
    }
    auto known = methods_.find({classPath, method});
    jmethodID id = known != methods_.end() ? known->second : nullptr;
    // The class may be prepared without this method, as prepare() stores it before looking the
    // method up.
    if (!id) id = env->GetStaticMethodID(cls, method.c_str(), kSignature);
    // cleared() is tested first so that it runs even when `id` is null.
    if (!cleared(env) && id) {
        const std::u16string text = utf8ToUtf16(arg);
        jstring jarg =
            env->NewString(reinterpret_cast<const jchar*>(text.data()), jsize(text.size()));
        if (!cleared(env) && jarg) {
            env->CallStaticVoidMethod(cls, id, jarg);
            if (cleared(env)) eng::log("host method %s threw; cleared", method.c_str());
            env->DeleteLocalRef(jarg);
        }
    }
    // A native thread may not return to Java for long, so local references would pile up. A class
    // from classes_ leaves `local` null and is kept.
    if (local) env->DeleteLocalRef(local);
}

}  // namespace plumbrix
