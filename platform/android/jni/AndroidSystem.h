#pragma once
// The few things only Android gives: the app's internal storage, the JNIEnv of the game's
// thread, logcat. Off the phone each has a plain fallback, so these sources build anywhere.
#include <jni.h>

#include <string>

namespace phone {

/// The app's private files folder; "" when there is none (off the phone).
std::string internalStoragePath();
/// The game thread's JNIEnv as SDL holds it; nullptr off the phone.
JNIEnv* platformJniEnv();
/// Sends the engine's log lines to logcat under the tag "plumbrix" (on the phone only).
void logToSystem();

/// Installs the JNI host bridge on `env`'s VM and looks up the activities' methods now, on
/// this thread: it runs under a Java frame of an app class, so FindClass sees the app's
/// classes. False (the game keeps the logging bridge) without an env.
bool installJniBridge(JNIEnv* env);

}  // namespace phone
