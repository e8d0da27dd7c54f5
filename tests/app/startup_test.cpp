// Start-up: the program ignores its command line and keeps the "C" numeric
// locale whatever the user's locale is.
#include <gtest/gtest.h>

#include <QScreen>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "tests/app/app_fixture.h"

namespace norvanta::test {
namespace {

TEST(Startup, ApplicationSeesOnlyTheProgramNameAndReadsNumbersTheCWay) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own, as ctest runs it";
    // A user locale with a decimal comma, as QApplication takes it from the environment.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("norvanta-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string make = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    const bool made = std::system(make.c_str()) == 0;
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    if (!made || !std::setlocale(LC_ALL, "")) GTEST_SKIP() << "no de_DE locale could be made here";
    std::setlocale(LC_ALL, "C");

    static char name[] = "/opt/norvanta";
    auto application = StartApplication(name);
    EXPECT_EQ(QCoreApplication::arguments(), QStringList{QStringLiteral("/opt/norvanta")});
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 2.5);
    EXPECT_STREQ(printed, "2.50");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8") << "Qt took the user's locale for the rest";

    CNorvantaApp norvanta;
    ASSERT_TRUE(norvanta.InitInstance());
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Norvanta Applications"));
    EXPECT_EQ(norvanta.mainFrame().windowTitle(), QStringLiteral("Norvanta"));
    EXPECT_TRUE(norvanta.mainFrame().isVisible());
    ASSERT_NE(norvanta.document().model(), nullptr);
    EXPECT_EQ(norvanta.selectionMode(), 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A bare X server has no window manager to maximise the window: it still
// comes up the size of the screen, with the 3D view over most of it.
TEST(Startup, MainWindowFillsTheScreenWithTheViewOnTop) {
    ProgramApplication();
    CNorvantaApp norvanta;
    ASSERT_TRUE(norvanta.InitInstance());
    ASSERT_TRUE(WaitExposed(norvanta.mainFrame()));
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize window = norvanta.mainFrame().size();
    EXPECT_GE(window.width(), screen.width() * 9 / 10) << window.width() << " of " << screen.width();
    EXPECT_GE(window.height(), screen.height() * 8 / 10) << window.height() << " of " << screen.height();
    const QSize view = norvanta.mainFrame().view()->size();
    EXPECT_GE(view.width(), window.width() * 9 / 10);
    EXPECT_GE(view.height(), window.height() / 2) << "the 3D view takes most of the window";
}

}  // namespace
}  // namespace norvanta::test
