// The Android app's pieces against the game's own constants: every host method the game
// calls is in the compiled Java classes as a static method taking one string; the manifest
// launches the game's activity in portrait with the network; the Gradle build gives the
// application id the store links use and puts the pack where the native entry reads it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <regex>
#include <string>
#include <vector>

#include "app/HostBridge.h"
#include "app/Links.h"
#include "platform/android/jni/Launch.h"
#include "platform/desktop/UrlOpener.h"
#include "tests/desktop/Process.h"

namespace phone {
namespace {

using desktop::test::readFile;
using desktop::test::splitLines;

// These constants are initialised from top to bottom, so the folder has to stand above the two
// paths built from it.
const std::string kAndroidDir = PLUMBRIX_ANDROID_DIR;
const std::string kManifest = kAndroidDir + "/app/src/main/AndroidManifest.xml";
const std::string kAppGradle = kAndroidDir + "/app/build.gradle";
// javap's -s option prints such a line beneath each member. With the prefix in place, the
// signature the native side uses can be compared with a whole trimmed line.
const std::string kDescriptor = "descriptor: " + std::string(plumbrix::kHostMethodSignature);

// JNI writes class paths with slashes, while javap and the manifest use dots: "a/b/C" becomes
// "a.b.C".
std::string javaName(std::string_view classPath) {
    std::string name(classPath);
    for (char& c : name)
        if (c == '/') c = '.';
    return name;
}

// Only leading spaces go, which is javap's indentation. A line of nothing but spaces becomes
// empty.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first);
}

// What javap says of the class's public members: "<declaration>" -> next line's descriptor.
std::vector<std::pair<std::string, std::string>> publicMembers(const std::string& className) {
    const desktop::test::RunResult r = desktop::test::run(
        {PLUMBRIX_JAVAP, "-s", "-public", "-cp", PLUMBRIX_ANDROID_CLASSES, className});
    // A fatal assertion needs a function returning void, so a failed run is recorded here and the
    // caller then searches whatever was printed.
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::pair<std::string, std::string>> members;
    const std::vector<std::string> lines = splitLines(r.out);
    // Each line is paired with the one after it, without sorting declarations from descriptors, so
    // the class header is a first half too. Writing i + 1 < size keeps empty output from wrapping
    // below zero.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        members.emplace_back(trimmed(lines[i]), trimmed(lines[i + 1]));
    return members;
}

TEST(AndroidPackaging, EveryHostMethodIsAStaticVoidMethodTakingOneString) {
    for (const plumbrix::HostMethod& m : plumbrix::kHostMethods) {
        const std::string declaration =
            "public static void " + std::string(m.method) + "(java.lang.String);";
        bool found = false;
        // Both halves must match in the same pair. An overload with the right name but another
        // descriptor does not count.
        for (const auto& [line, next] : publicMembers(javaName(m.classPath)))
            found = found || (line == declaration && next == kDescriptor);
        EXPECT_TRUE(found) << m.classPath << " has no " << declaration;
    }
}

TEST(AndroidPackaging, TheGameActivityIsAnEngineActivity) {
    const std::string game = javaName(plumbrix::kGameActivityClass);
    const std::string header =
        "public class " + game + " extends " + javaName(plumbrix::kEngineActivityClass) + " {";
    bool found = false;
    // The whole header line must be equal, so an added modifier or interface on the class fails
    // here as well.
    for (const auto& [line, next] : publicMembers(game)) found = found || line == header;
    EXPECT_TRUE(found) << header;
}

std::string applicationId() {
    std::smatch m;
    // The match keeps iterators into the searched text, so the text needs a named string that
    // lives as long as the match is read.
    const std::string gradle = readFile(kAppGradle);
    if (!std::regex_search(gradle, m, std::regex(R"(applicationId\s+'([^']+)')"))) return {};
    return m[1];
}

TEST(AndroidPackaging, ManifestLaunchesTheGameActivityInPortraitWithTheNetwork) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(kManifest.c_str())) << kManifest;
    const pugi::xml_node manifest = doc.child("manifest");
    const pugi::xpath_node launcher = manifest.select_node(
        "application/activity[intent-filter/category/@android:name="
        "'android.intent.category.LAUNCHER']");
    ASSERT_TRUE(launcher) << "no launcher activity";
    std::string name = launcher.node().attribute("android:name").value();
    // A leading dot marks a shortened class name: ".Game" with the id "a.b" becomes "a.b.Game".
    if (!name.empty() && name[0] == '.') name = applicationId() + name;
    EXPECT_EQ(name, javaName(plumbrix::kGameActivityClass));
    EXPECT_STREQ(launcher.node().attribute("android:screenOrientation").value(), "portrait");
    EXPECT_TRUE(
        manifest.select_node("uses-permission[@android:name='android.permission.INTERNET']"));
}

TEST(AndroidPackaging, GradleGivesTheStoreIdAndPutsThePackWhereTheEntryLooks) {
    const std::string rate(plumbrix::kLinks.rate);
    // The 3 skips "id=" itself. All that follows is compared, so the id has to be the last thing
    // in the link.
    EXPECT_EQ(rate.substr(rate.find("id=") + 3), applicationId());
    std::smatch m;
    const std::string gradle = readFile(kAppGradle);
    ASSERT_TRUE(std::regex_search(gradle, m, std::regex(R"(def packFolder = '([^']+)')")));
    EXPECT_EQ(m[1], kAssetRoot);
}

// \xNN in the table stands for that byte.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound asks for both digits to be present: "\x41" has its backslash at 0 and needs
        // index 3. A shorter tail is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The Java side runs the same table (android_openable_addresses): the two rules agree.
TEST(AndroidPackaging, DesktopOpenerRuleMatchesTheSharedTable) {
    // Counting the cases makes an empty or unreadable table fail instead of passing with nothing
    // compared.
    int cases = 0;
    for (const std::string& line : splitLines(readFile(PLUMBRIX_ADDRESS_CASES))) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first space splits the line, so an address may contain spaces. A line holding
        // just a verdict tests the empty address.
        const auto space = line.find(' ');
        const std::string verdict = line.substr(0, space);
        const std::string address =
            space == std::string::npos ? "" : unescape(line.substr(space + 1));
        ++cases;
        EXPECT_EQ(desktop::isOpenableAddress(address), verdict == "open") << line;
    }
    EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace phone
