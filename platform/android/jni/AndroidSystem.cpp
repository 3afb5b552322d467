/*
 * Binds the game to Android services through SDL and JNI, with the platform calls compiled in only
 * under __ANDROID__. At start-up the environment from platformJniEnv is passed to
 * installJniBridge, which builds and checks a bridge before handing over its ownership. Missing
 * storage or a missing VM is logged and reported by the return value, so start-up can go on.
 */
#include "platform/android/jni/AndroidSystem.h"

#include <SDL.h>

#include <memory>
#include <string_view>

#include "app/jni/JniHostBridge.h"
#include "engine/base/Log.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace phone {

std::string internalStoragePath() {
#ifdef __ANDROID__
    if (const char* path = SDL_AndroidGetInternalStoragePath()) return path;
    eng::logError("no internal storage: %s", SDL_GetError());
#endif
    return {};
}

JNIEnv* platformJniEnv() {
#ifdef __ANDROID__
    return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
#else
    return nullptr;
#endif
}

void logToSystem() {
#ifdef __ANDROID__
    eng::setLogSink([](std::string_view line) {
        // Errors carry the prefix logError gives them; the rest are debug lines.
        constexpr std::string_view kErrorPrefix = "plumbrix: ";
        const bool error = line.substr(0, kErrorPrefix.size()) == kErrorPrefix;
        // A string_view need not end in a null, which the C log call requires, hence the copy.
        const std::string text(line);
        __android_log_write(error ? ANDROID_LOG_ERROR : ANDROID_LOG_DEBUG, "plumbrix",
                            text.c_str());
    });
#endif
}

bool installJniBridge(JNIEnv* env) {
    JavaVM* vm = nullptr;
    if (!env || env->GetJavaVM(&vm) != JNI_OK || !vm) {
        eng::logError("no Java VM: advertising and web pages are not available");
        return false;
    }
    auto bridge = std::make_unique<plumbrix::JniHostBridge>(vm);
    bridge->prepare(env);
    for (const plumbrix::HostMethod& m : plumbrix::kHostMethods) {
        const std::string path(m.classPath), name(m.method);
        // A missing method is only logged; the bridge is still installed with the others.
        if (!bridge->isPrepared(path, name))
            eng::logError("the host has no %s.%s: those calls are skipped", path.c_str(),
                          name.c_str());
    }
    plumbrix::setHostBridge(std::move(bridge));
    return true;
}

}  // namespace phone
