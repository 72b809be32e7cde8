// Runs test code under a host locale, for the whole process (setlocale) or for the calling thread
// only (uselocale), and puts the C locale back afterwards. Header-only and free of the library, so
// the public-interface tests may use it too.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace zuzizi {

// Locales whose decimal separator is a comma: UTF-8 and Latin-1 (where isalpha accepts bytes
// above 0x7F), and Turkish, whose casing of 'i' differs from ASCII. scripts/locales.sh
// generates them.
inline const char* const kHostLocales[] = {"de_DE.UTF-8", "de_DE.ISO-8859-1", "tr_TR.UTF-8"};

enum class LocaleMode { kProcess, kThread };

struct LocaleParameter {
    const char* name;
    LocaleMode mode;
};

inline std::ostream& operator<<(std::ostream& out, const LocaleParameter& p)
{
    return out << p.name << (p.mode == LocaleMode::kProcess ? " (setlocale)" : " (uselocale)");
}

// Every locale under both modes, for INSTANTIATE_TEST_SUITE_P.
inline std::vector<LocaleParameter> allHostLocales()
{
    std::vector<LocaleParameter> all;
    for (const char* name : kHostLocales) {
        all.push_back({name, LocaleMode::kProcess});
        all.push_back({name, LocaleMode::kThread});
    }
    return all;
}

inline std::string localeTestName(const ::testing::TestParamInfo<LocaleParameter>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        bool alphanumeric = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                            (*c >= '0' && *c <= '9');
        name.push_back(alphanumeric ? *c : '_');
    }
    return name + (info.param.mode == LocaleMode::kProcess ? "_process" : "_thread");
}

// Under CI (or with ZUZIZI_REQUIRE_LOCALES=1) a locale that cannot be selected is a failure;
// elsewhere the test is skipped.
inline bool localesRequired()
{
    const char* ci = std::getenv("CI");
    const char* require = std::getenv("ZUZIZI_REQUIRE_LOCALES");
    return (ci != nullptr && *ci != '\0') || (require != nullptr && std::strcmp(require, "1") == 0);
}

class LocaleScope {
public:
    explicit LocaleScope(const LocaleParameter& p) : mode_(p.mode)
    {
        if (mode_ == LocaleMode::kProcess) {
            active_ = std::setlocale(LC_ALL, p.name) != nullptr;
            return;
        }
        locale_ = newlocale(LC_ALL_MASK, p.name, static_cast<locale_t>(nullptr));
        if (locale_ == static_cast<locale_t>(nullptr)) return;
        previous_ = uselocale(locale_);
        active_ = true;
    }
    ~LocaleScope()
    {
        if (mode_ == LocaleMode::kProcess) {
            std::setlocale(LC_ALL, "C");
        } else if (active_) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    [[nodiscard]] bool active() const { return active_; }

    // What the C library writes for 0.5 on this thread now: "0,5" once a comma locale is in force.
    static std::string probe()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        return text;
    }

private:
    LocaleMode mode_;
    bool active_ = false;
    locale_t locale_ = static_cast<locale_t>(nullptr);
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

}  // namespace zuzizi

// Enters `scope`'s locale or ends the test: a failure when locales are required, else a skip.
// Also proves that the locale is really in force.
#define QV_ENTER_LOCALE_OR_SKIP(scope, parameter)                                             \
    do {                                                                                      \
        if (!(scope).active()) {                                                              \
            if (::zuzizi::localesRequired()) {                                       \
                FAIL() << "locale " << (parameter).name                                       \
                       << " is missing: run scripts/locales.sh as root";                      \
            }                                                                                 \
            GTEST_SKIP() << "locale " << (parameter).name                                     \
                         << " is missing (scripts/locales.sh generates it)";                  \
        }                                                                                     \
        ASSERT_EQ(::zuzizi::LocaleScope::probe(), "0,5")                              \
            << (parameter).name << " is selected but has no decimal comma";                  \
    } while (false)
