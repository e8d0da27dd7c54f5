#pragma once
// A numeric locale with a decimal comma, made with localedef for the test
// that uses it and restored afterwards; the test is skipped where no such
// locale can be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace norvanta {

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("norvanta-locale-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::string command = "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() +
                              "' >/dev/null 2>&1";
        int built = std::system(command.c_str());
        setenv("LOCPATH", dir_.c_str(), 1);
        if (built != 0 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            GTEST_SKIP() << "no de_DE locale could be made with localedef here";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path dir_;
};

}  // namespace norvanta
