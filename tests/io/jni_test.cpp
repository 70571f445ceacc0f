// The services facade over a real Java VM, started here through the JNI
// invocation API. Run once per Java component (see CMakeLists.txt):
//   RecordingComponent.*  a stand-in that notes every call and its arguments
//   MissingComponent.*    a stand-in without the methods
//   RealComponent.*       the game's own services component
//   jni_tests --classpath CP [gtest flags]
#include "engine/jni_bridge.h"
#include "io_test_util.h"
#include "services/ThirdPartyInterface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The environment of the main thread, filled by JNI_CreateJavaVM before any test runs. JNI ties an
// environment to its own thread, so the tests may use it only from the thread that runs main.
JNIEnv* gEnv = nullptr;
// Points at a local of main, so it is valid only while main runs. The same folder goes to Java as
// laptap.dataDir, which lets a test read what the component wrote.
iotest::ScratchDir* gDataDir = nullptr;
constexpr const char* kServices = "com/dravenko/utils/NativeUtils";

// Calls a static String() method of the services class directly.
std::string callText(const char* method) {
    jclass cls = gEnv->FindClass(kServices);
    if (!cls) return "<no class>";
    // A failed lookup returns null and leaves a NoSuchMethodError pending, which is cleared
    // further down.
    jmethodID id = gEnv->GetStaticMethodID(cls, method, "()Ljava/lang/String;");
    std::string out = "<no method>";
    if (id) {
        auto s = static_cast<jstring>(gEnv->CallStaticObjectMethod(cls, id));
        // With an exception pending, the result must not be used and few JNI calls are allowed, so
        // this check comes before the string is touched.
        if (gEnv->ExceptionCheck()) {
            gEnv->ExceptionClear();
            out = "<exception>";
        } else if (s) {
            // The characters belong to the VM until they are released, so they are copied into out
            // first.
            const char* utf = gEnv->GetStringUTFChars(s, nullptr);
            out = utf;
            gEnv->ReleaseStringUTFChars(s, utf);
            gEnv->DeleteLocalRef(s);
        }
    }
    if (!id) gEnv->ExceptionClear();
    // This native thread never returns to Java, which would free its local references, so they are
    // deleted by hand.
    gEnv->DeleteLocalRef(cls);
    return out;
}

// Returns the calls noted since the last time it was asked, joined by "|". Tests also call it
// first and ignore the result, so that notes from an earlier test don't count as theirs.
std::string takeCalls() { return callText("takeCalls"); }

struct FacadeCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*call)();
    std::string javaCall;  // as the recording component notes it; "" = no call
};

std::vector<FacadeCase> facadeCases() {
    const std::string id = ThirdPartyInterface::leaderboardId();
    return {
        {"showInterstitial", [] { ThirdPartyInterface::showInterstitial(); }, "showCBInterstitial"},
        {"reportHighScore", [] { ThirdPartyInterface::reportHighScore(12); }, "submitScore(" + id + ",12)"},
        {"reportHighScore, lowest", [] { ThirdPartyInterface::reportHighScore(INT_MIN); },
         "submitScore(" + id + ",-2147483648)"},
        {"reportHighScore, highest", [] { ThirdPartyInterface::reportHighScore(INT_MAX); },
         "submitScore(" + id + ",2147483647)"},
        {"showGameCenterInterface", [] { ThirdPartyInterface::showGameCenterInterface(); }, "showLeaderboards"},
        {"rate", [] { ThirdPartyInterface::rate(); }, "rateNow"},
        {"showMoreApps", [] { ThirdPartyInterface::showMoreApps(); }, "showCBMoreApps"},
        {"cacheInterstitial", [] { ThirdPartyInterface::cacheInterstitial(); }, "cacheCBInterstitial"},
        {"cacheMoreApps", [] { ThirdPartyInterface::cacheMoreApps(); }, "cacheCBMoreApps"},
        {"showBannerAd", [] { ThirdPartyInterface::showBannerAd(); }, "showAd"},
        {"hideBannerAd", [] { ThirdPartyInterface::hideBannerAd(); }, "hideAd"},
        {"sendTweet", [] { ThirdPartyInterface::sendTweet("12"); }, ""},
        {"flurryLogEvent", [] { ThirdPartyInterface::flurryLogEvent("car 2 bought"); }, ""},
        {"authenticateLocalPlayer", [] { ThirdPartyInterface::authenticateLocalPlayer(); }, ""},
    };
}

}  // namespace

TEST(RecordingComponent, EveryOperationReachesItsMethodWithItsArguments) {
    takeCalls();
    for (const FacadeCase& c : facadeCases()) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_FALSE(gEnv->ExceptionCheck());
        // Comparing the whole record also catches an extra call, and reading it empties it for the
        // next case.
        EXPECT_EQ(takeCalls(), c.javaCall);
    }
}

// The expected texts list UTF-16 units in hex. The bytes f0 9f 9a 97 encode 1f697; less 10000 that
// is f697, whose upper bits give d83d and lower ten bits de97. Each malformed byte becomes its own
// fffd, so the three bytes of an encoded surrogate give three.
TEST(RecordingComponent, TextArgumentsArriveAsUtf16) {
    takeCalls();
    struct Case {
        const char* what;
        // A view carries its length, so the text with a NUL inside arrives as three bytes instead
        // of ending after the first.
        std::string_view utf8;
        const char* units;
    };
    const Case cases[] = {
        {"ASCII", "Lap 1", "text(4c 61 70 20 31)"},
        {"empty", "", "text()"},
        {"two and four byte sequences", "\xc3\xa9\xf0\x9f\x9a\x97", "text(e9 d83d de97)"},
        {"a NUL inside", std::string_view("a\0b", 3), "text(61 0 62)"},
        {"malformed bytes", "\xff" "a\xc3", "text(fffd 61 fffd)"},
        {"an encoded surrogate", "\xed\xa0\x80", "text(fffd fffd fffd)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(eng::jni::callStatic(kServices, "text", "(Ljava/lang/String;)V", {eng::jni::Arg(c.utf8)}));
        EXPECT_EQ(takeCalls(), c.units);
    }
}

TEST(RecordingComponent, ResultsAreDiscardedAndExceptionsCleared) {
    takeCalls();
    using eng::jni::Arg;
    EXPECT_TRUE(eng::jni::callStatic(kServices, "counted", "(IZ)I", {Arg::javaInt(-5), Arg::javaBool(true)}));
    EXPECT_TRUE(eng::jni::callStatic(kServices, "named", "(Ljava/lang/String;)Ljava/lang/String;", {Arg("car")}));
    // The record below still lists "fails", so the method was reached, and false here means that
    // it threw, not that the lookup failed.
    EXPECT_FALSE(eng::jni::callStatic(kServices, "fails", "()V"));
    EXPECT_FALSE(gEnv->ExceptionCheck());
    EXPECT_EQ(takeCalls(), "counted(-5,true)|named(car)|fails");
}

TEST(MissingComponent, EveryRequestIsDroppedWithNoExceptionLeft) {
    iotest::Warnings warnings;
    int forwarded = 0;
    for (const FacadeCase& c : facadeCases()) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_FALSE(gEnv->ExceptionCheck());
        // Adds 1 for a case that expects a Java call and 0 for the rest, giving 11. With the
        // unknown class below, 12 warnings are due.
        forwarded += !c.javaCall.empty();
    }
    // Here the class itself is absent, a different failure from a class that lacks the method.
    EXPECT_FALSE(eng::jni::callStatic("com/dravenko/utils/NoSuchClass", "rateNow", "()V"));
    EXPECT_FALSE(gEnv->ExceptionCheck());
    EXPECT_EQ(warnings.lines().size(), size_t(forwarded) + 1);  // one line per dropped request

    jclass cls = gEnv->FindClass(kServices);
    ASSERT_NE(cls, nullptr);
    jfieldID reached = gEnv->GetStaticFieldID(cls, "reached", "I");
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(gEnv->GetStaticIntField(cls, reached), 0);
    gEnv->DeleteLocalRef(cls);
}

TEST(RealComponent, ScoresReachTheLocalLeaderboard) {
    ThirdPartyInterface::reportHighScore(12);
    ThirdPartyInterface::reportHighScore(30);
    ThirdPartyInterface::showInterstitial();
    ThirdPartyInterface::showGameCenterInterface();
    ThirdPartyInterface::rate();
    ThirdPartyInterface::showMoreApps();
    ThirdPartyInterface::cacheInterstitial();
    ThirdPartyInterface::cacheMoreApps();
    ThirdPartyInterface::showBannerAd();
    ThirdPartyInterface::hideBannerAd();
    EXPECT_FALSE(gEnv->ExceptionCheck());
    // Wait for the worker that shows the leaderboard and the rating page.
    EXPECT_TRUE(eng::jni::callStatic(kServices, "awaitIdle", "()V"));

    std::string board = iotest::readFile(gDataDir->file("leaderboard.txt"));
    const std::string id = ThirdPartyInterface::leaderboardId();
    // The spaces around the score keep 30 from matching inside a longer number such as 300.
    size_t first = board.find(id + " 30 ");
    size_t second = board.find(id + " 12 ");
    EXPECT_NE(first, std::string::npos) << board;
    EXPECT_NE(second, std::string::npos) << board;
    // 12 was reported first, yet 30 must come first on the board: the order follows the score, not
    // the arrival.
    EXPECT_LT(first, second) << board;
}

// GoogleTest takes its own flags out of argv first. The VM then has to run before the tests and be
// gone before the data folder is.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string classpath;
    // The bound leaves room for a value, so a trailing --classpath without one is ignored and ends
    // in the usage text.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--classpath") == 0) classpath = argv[i + 1];
    }
    if (classpath.empty()) {
        std::fprintf(stderr, "usage: jni_tests --classpath CP [gtest flags]\n");
        return 2;
    }
    iotest::ScratchDir dataDir;
    gDataDir = &dataDir;
    // The VM options hold bare pointers into these strings, so both need names that outlive
    // JNI_CreateJavaVM.
    std::string optClasspath = "-Djava.class.path=" + classpath;
    std::string optDataDir = "-Dlaptap.dataDir=" + dataDir.path();
    JavaVMOption options[] = {
        {const_cast<char*>(optClasspath.c_str()), nullptr},
        {const_cast<char*>(optDataDir.c_str()), nullptr},
        {const_cast<char*>("-Djava.awt.headless=true"), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
    };
    JavaVMInitArgs vmArgs{};
    vmArgs.version = JNI_VERSION_1_8;
    vmArgs.nOptions = sizeof options / sizeof options[0];
    vmArgs.options = options;
    // An option the VM doesn't know makes the start fail instead of being skipped silently.
    vmArgs.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&gEnv), &vmArgs) != JNI_OK) {
        std::fprintf(stderr, "jni_tests: could not start a Java VM\n");
        return 1;
    }
    eng::jni::setJavaVM(vm);
    int result = RUN_ALL_TESTS();
    // The bridge lets go of the VM before it is destroyed, so it never holds a dead one.
    eng::jni::setJavaVM(nullptr);
    vm->DestroyJavaVM();
    return result;
}
