/*
 * Runs JniHostBridge against a real Java VM, started once for the process with JNI checking on,
 * and reads back what the Java side recorded. The Recorder class gathers the calls in one string,
 * which the tests compare whole, so the order and number of calls count as much as their text.
 * Preparing a bridge goes through AppLoader, so that prepare() runs under the app's class loader;
 * this needs the native methods registered and gPreparing set for the length of the call. Each
 * test starts with the record and the VM output cleared and ends by requiring no pending exception
 * and no VM output.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

#include "app/HostBridge.h"
#include "app/jni/JniHostBridge.h"
#include "engine/base/Log.h"

namespace plumbrix {
namespace {

const std::string kGame(kGameActivityClass);
const std::string kEngine(kEngineActivityClass);
const std::string kRecorder = "com/quorvy/plumbrix/testing/Recorder";

// ---- one Java VM for the process, with the JNI checks on ----

JavaVM* gVm = nullptr;
// Belongs to the thread that created the VM. A JNIEnv is valid only on its own thread, so a test
// that starts another thread attaches it and uses the env it gets there.
JNIEnv* gEnv = nullptr;
std::string gVmOutput;                // everything the VM printed (-Xcheck:jni warnings)
JniHostBridge* gPreparing = nullptr;  // the bridge Bootstrap.prepare() hands its env to

// The VM calls this in place of vfprintf. A message over 2047 characters is cut in gVmOutput, but
// the full length is still returned, as vfprintf would.
jint JNICALL captureVmOutput(FILE*, const char* format, va_list args) {
    char line[2048];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    gVmOutput += line;
    return n;
}

// The env comes from the Java call, so FindClass inside prepare() searches the loader of the class
// that declares this native method. With no bridge waiting, the call does nothing.
void JNICALL prepareBridge(JNIEnv* env, jclass) {
    if (gPreparing) gPreparing->prepare(env);
}

// The class arrives as an argument because Bootstrap lives in the app's loader, where a FindClass
// from the test's side would not see it.
void JNICALL registerBootstrap(JNIEnv* env, jclass, jclass bootstrap) {
    static const JNINativeMethod kPrepare{const_cast<char*>("prepareBridge"),
                                          const_cast<char*>("()V"),
                                          reinterpret_cast<void*>(&prepareBridge)};
    env->RegisterNatives(bootstrap, &kPrepare, 1);
}

// A process can create only one VM, so it is set up in a global environment, once before the
// tests, and not in the fixture.
class JavaVm : public ::testing::Environment {
public:
    void SetUp() override {
        // The option keeps a pointer into this string, so the string has to stay alive until
        // JNI_CreateJavaVM returns.
        std::string classPath = "-Djava.class.path=" PLUMBRIX_JNI_TEST_CLASSES;
        JavaVMOption options[] = {
            {classPath.data(), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureVmOutput)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(std::size(options));
        args.options = options;
        // An option the VM does not know makes the start fail; ignoring it could run the tests
        // without the JNI checks they rely on.
        args.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&gVm, &env, &args), JNI_OK);
        gEnv = static_cast<JNIEnv*>(env);

        jclass loader = gEnv->FindClass("com/quorvy/plumbrix/testing/AppLoader");
        ASSERT_NE(loader, nullptr);
        const JNINativeMethod native{const_cast<char*>("registerBootstrap"),
                                     const_cast<char*>("(Ljava/lang/Class;)V"),
                                     reinterpret_cast<void*>(&registerBootstrap)};
        ASSERT_EQ(gEnv->RegisterNatives(loader, &native, 1), JNI_OK);
        gEnv->DeleteLocalRef(loader);
    }
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object.
const auto* const kVm = ::testing::AddGlobalTestEnvironment(new JavaVm);

// ---- reading back what the Java side received ----

// The test's own JNI calls check for exceptions too, or the VM's checks would complain.
void noException(const char* what) {
    if (!gEnv->ExceptionCheck()) return;
    // Prints the stack trace and also clears the exception, so the JNI calls that follow are legal
    // again.
    gEnv->ExceptionDescribe();
    ADD_FAILURE() << what << " threw";
}

jclass recorderClass() {
    jclass cls = gEnv->FindClass(kRecorder.c_str());
    noException("FindClass(Recorder)");
    return cls;
}

// Recorder.received as UTF-16, one "method(arg)" line per call.
std::u16string received() {
    jclass cls = recorderClass();
    jfieldID field = gEnv->GetStaticFieldID(cls, "received", "Ljava/lang/String;");
    noException("GetStaticFieldID(received)");
    auto text = static_cast<jstring>(gEnv->GetStaticObjectField(cls, field));
    // The length counts UTF-16 units, so a surrogate pair takes two places, and embedded zeros are
    // kept.
    std::u16string out(size_t(gEnv->GetStringLength(text)), u'\0');
    gEnv->GetStringRegion(text, 0, jsize(out.size()), reinterpret_cast<jchar*>(out.data()));
    noException("GetStringRegion");
    // The main thread never returns to a Java frame that would free its local references, so each
    // helper deletes its own; otherwise they would pile up across tests and set off the VM's
    // warning.
    gEnv->DeleteLocalRef(text);
    gEnv->DeleteLocalRef(cls);
    return out;
}

void clearReceived() {
    jclass cls = recorderClass();
    jmethodID clear = gEnv->GetStaticMethodID(cls, "clear", "()V");
    noException("GetStaticMethodID(clear)");
    gEnv->CallStaticVoidMethod(cls, clear);
    noException("Recorder.clear");
    gEnv->DeleteLocalRef(cls);
}

// Runs Bootstrap.prepare() inside the app's own class loader.
void prepareLikeTheActivity(JniHostBridge& bridge) {
    // prepareBridge() has no parameter for the bridge, so it travels in this global. It is reset
    // at the end because the bridge is a local of the calling test.
    gPreparing = &bridge;
    jclass loader = gEnv->FindClass("com/quorvy/plumbrix/testing/AppLoader");
    noException("FindClass(AppLoader)");
    jmethodID prepare = gEnv->GetStaticMethodID(loader, "prepareFrom", "(Ljava/lang/String;)V");
    noException("GetStaticMethodID(prepareFrom)");
    // The app's classes are in a folder of their own, passed at run time, which keeps them out of
    // reach of this thread's plain FindClass.
    jstring folder = gEnv->NewStringUTF(PLUMBRIX_JNI_APP_CLASSES);
    noException("NewStringUTF");
    gEnv->CallStaticVoidMethod(loader, prepare, folder);
    noException("AppLoader.prepareFrom");
    gEnv->DeleteLocalRef(folder);
    gEnv->DeleteLocalRef(loader);
    gPreparing = nullptr;
}

class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(gEnv, nullptr);
        clearReceived();
        // Cleared last, so anything printed by the calls in clearReceived() is not charged to the
        // test.
        gVmOutput.clear();
    }
    void TearDown() override {
        EXPECT_FALSE(gEnv->ExceptionCheck());
        // A JNI warning fails the test even when the call itself seemed to work.
        EXPECT_EQ(gVmOutput, "") << "the VM's JNI checks complained";
    }
    // Checks at once, so the failure names the call that left the exception. It looks at the main
    // thread's env, so calls from other threads need a check of their own.
    void call(JniHostBridge& bridge, const std::string& cls, const std::string& method,
              const std::string& arg) {
        bridge.callStaticVoid(cls, method, arg);
        EXPECT_FALSE(gEnv->ExceptionCheck()) << cls << "." << method << " left an exception";
    }
};

TEST_F(JniBridge, PreparedOnTheMainThreadItReachesTheActivitiesFromThreadsWithoutJavaFrames) {
    JniHostBridge bridge(gVm);
    // Without prepare, this thread's FindClass cannot see the app's classes: skipped.
    call(bridge, kGame, "showChartBoostInterstital", "main");
    EXPECT_EQ(received(), u"");

    prepareLikeTheActivity(bridge);
    for (const HostMethod& m : kHostMethods) {
        EXPECT_TRUE(bridge.isPrepared(std::string(m.classPath), std::string(m.method))) << m.method;
    }
    call(bridge, kGame, "showChartBoostInterstital", "main");
    call(bridge, kGame, "setAdmobBannerVisibility", "true");
    call(bridge, kEngine, "openURL", "market://details?id=com.quorvy.plumbrix");
    // A newly attached thread has no Java frame, so its FindClass would not reach the app's
    // loader; the call can succeed only with what prepare() looked up on the main thread.
    std::thread game([&] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(gVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
        bridge.callStaticVoid(kGame, "showChartBoostInterstital", "quit");
        EXPECT_FALSE(env->ExceptionCheck());
        // An attached native thread has to detach before it ends.
        gVm->DetachCurrentThread();
    });
    // Joining before the comparison fixes the order: the line with quit comes last.
    game.join();
    EXPECT_EQ(received(),
              u"showChartBoostInterstital(main)\n"
              u"setAdmobBannerVisibility(true)\n"
              u"openURL(market://details?id=com.quorvy.plumbrix)\n"
              u"showChartBoostInterstital(quit)\n");
}

TEST_F(JniBridge, ALookupThatFailsLeavesNoExceptionAndTheNextCallWorks) {
    JniHostBridge bridge(gVm);
    prepareLikeTheActivity(bridge);
    struct Case {
        std::string classPath, method;
    };
    // The lookup fails on the class, on the name, on a signature other than one string in and
    // nothing out, or on the method not being static.
    const Case cases[] = {
        {"com/quorvy/plumbrix/Missing", "showChartBoostInterstital"},
        {kGame, "noSuchMethod"},
        {kGame, "counted"},       // returns int
        {kGame, "twoArgs"},       // takes two strings
        {kGame, "instanceCall"},  // not static
        {kRecorder, "missingToo"},
    };
    std::u16string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classPath + "." + c.method);
        // Each failing call is followed by a prepared call and one looked up on the spot, so a
        // leftover exception would cost a line. Six cases give twelve lines, none of them with the
        // argument bad.
        call(bridge, c.classPath, c.method, "bad");
        call(bridge, kGame, "showChartBoostInterstital", "mid");
        call(bridge, kRecorder, "note", "looked up on the spot");
        expected += u"showChartBoostInterstital(mid)\nnote(looked up on the spot)\n";
    }
    EXPECT_EQ(received(), expected);
}

TEST_F(JniBridge, AJavaExceptionIsClearedAndTheNextCallWorks) {
    JniHostBridge bridge(gVm);
    prepareLikeTheActivity(bridge);
    call(bridge, kGame, "explode", "once");
    call(bridge, kGame, "showChartBoostInterstital", "last");
    // The line for explode is expected because the method records its call before it throws: the
    // call has to reach Java, and only the exception is removed.
    EXPECT_EQ(received(), u"explode(once)\nshowChartBoostInterstital(last)\n");
}

TEST_F(JniBridge, ManyCallsOfEveryKindLeaveNoLocalReferencesBehind) {
    JniHostBridge bridge(gVm);
    prepareLikeTheActivity(bridge);
    // The VM's checks warn once a frame holds more local references than it was promised
    // (32 here), so a leak of one per call shows within the first rounds.
    for (int i = 0; i < 100; ++i) {
        // A prepared call, a lookup on the spot, a missing method, a missing class and a Java
        // exception: each leaves the bridge by another path, and each path has to free its own
        // references.
        bridge.callStaticVoid(kGame, "showChartBoostInterstital", "main");
        bridge.callStaticVoid(kRecorder, "note", "x");
        bridge.callStaticVoid(kGame, "noSuchMethod", "x");
        bridge.callStaticVoid("com/quorvy/plumbrix/Missing", "openURL", "x");
        bridge.callStaticVoid(kGame, "explode", "x");
    }
    // Three of the five calls in a round are recorded, with 32, 8 and 11 characters, so 100 rounds
    // give 5100.
    EXPECT_EQ(received().size(),
              100 * (std::u16string(u"showChartBoostInterstital(main)\n").size() +
                     std::u16string(u"note(x)\n").size() + std::u16string(u"explode(x)\n").size()));
}

TEST_F(JniBridge, TheArgumentArrivesAsItsUnicodeText) {
    // No prepare is needed, since Recorder is on the VM's own class path and this thread can find
    // it.
    JniHostBridge bridge(gVm);
    struct Case {
        std::string utf8;
        std::u16string java;
    };
    // JNI's NewStringUTF takes modified UTF-8, which writes the emoji and the zero byte
    // differently from plain UTF-8, so both are tried. Bad input becomes U+FFFD one byte at a
    // time: the check mark cut to two of its three bytes gives two.
    const Case cases[] = {
        {"", u""},
        {"https://example.org/?a=1&b=2", u"https://example.org/?a=1&b=2"},
        {"Grüße ✓", u"Grüße ✓"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the 16-bit range: a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"bad \xFF byte", u"bad \uFFFD byte"},
        {"cut \xE2\x9C", u"cut \uFFFD\uFFFD"},
    };
    std::u16string expected;
    for (const Case& c : cases) {
        call(bridge, kRecorder, "note", c.utf8);
        expected += u"note(" + c.java + u")\n";
    }
    EXPECT_EQ(received(), expected);
}

TEST_F(JniBridge, AThreadTheVmDoesNotKnowIsReportedAndSkipped) {
    JniHostBridge bridge(gVm);
    std::vector<std::string> errors;
    // The sink holds a reference to the local errors, so it is removed below before that vector
    // goes out of scope.
    eng::setLogSink([&](std::string_view line) { errors.emplace_back(line); });
    // The thread is never attached to the VM. It is joined at once, so errors is read only after
    // the thread has finished writing.
    std::thread([&] { bridge.callStaticVoid(kRecorder, "note", "lost"); }).join();
    eng::setLogSink(nullptr);
    EXPECT_EQ(received(), u"");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("note"), std::string::npos);
}

}  // namespace
}  // namespace plumbrix
