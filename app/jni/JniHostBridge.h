#pragma once
// The host bridge on the phone: calls the activities' static methods through JNI.
//
// On Android a thread without Java frames (the game's thread) finds only system classes
// with FindClass, so the host calls prepare() once from the main thread, inside a native
// method of an app class: it keeps global references to the activity classes and their
// method ids. A call whose class or method was not prepared looks it up on the spot.
#include <jni.h>

#include <map>
#include <string>
#include <utility>

#include "app/HostBridge.h"

namespace plumbrix {

class JniHostBridge : public HostBridge {
public:
    /// Not owned; must outlive the bridge.
    explicit JniHostBridge(JavaVM* vm);
    ~JniHostBridge() override;
    JniHostBridge(const JniHostBridge&) = delete;
    JniHostBridge& operator=(const JniHostBridge&) = delete;

    /// Looks up every host method's class and method once, with `env`'s class loader;
    /// what cannot be found is left to the per-call look-up. Safe to call again.
    void prepare(JNIEnv* env);

    /// Calls the method with `arg` as a Java string. Runs on a thread attached to the VM;
    /// a class or method that cannot be found, or a Java exception, is cleared and skipped.
    void callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& arg) override;

    /// True once prepare() found this method.
    bool isPrepared(const std::string& classPath, const std::string& method) const;

private:
    JNIEnv* currentEnv() const;
    jclass preparedClass(const std::string& classPath) const;

    JavaVM* vm_;
    std::map<std::string, jclass> classes_;  // global references
    std::map<std::pair<std::string, std::string>, jmethodID> methods_;
};

/// `text` (UTF-8) as UTF-16 for NewString; a malformed byte becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);

}  // namespace plumbrix
