// The program's own files in a locale whose character set keeps state: the conversion gives back
// the last letter too, which the converter holds until it knows no combining mark follows.

#include "platform/files/ansi_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Locales compiled for the test into a folder of their own, which LOCPATH points to while the
// test runs; the program's locale and LOCPATH are restored afterwards.
class CompiledLocales {
public:
    CompiledLocales()
    {
        std::string pattern = (fs::temp_directory_path() / "kova-locales-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        if (const char* previous = std::getenv("LOCPATH"))
            previousPath_ = previous;
        setenv("LOCPATH", folder_.c_str(), 1);
    }
    ~CompiledLocales()
    {
        std::setlocale(LC_ALL, "C");
        if (previousPath_)
            setenv("LOCPATH", previousPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    // Compiles `source` (under /usr/share/i18n/locales) with `charset` and makes it the program's
    // locale; false when this system cannot.
    bool use(const std::string& source, const std::string& charset)
    {
        const std::string name = source + "." + charset;
        if (!fs::exists(folder_ / name)) {
            const std::string command = "localedef -i " + source + " -f " + charset + " '" + (folder_ / name).string()
                + "' >/dev/null 2>&1";
            if (folder_.empty() || std::system(command.c_str()) == -1)
                return false;
        }
        return std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }

private:
    fs::path folder_;
    std::optional<std::string> previousPath_;
};

TEST(AnsiText, StatefulCharacterSetsKeepTheLastLetter)
{
    const struct {
        const char* locale;
        const char* charset;
        std::string ansi;
        std::string utf8;
    } cases[] = {
        {"he_IL", "CP1255", "\xF9\xEC\xE5\xED", "שלום"},
        {"he_IL", "CP1255", "\xF9\xFF\xEC", "ש\uFFFDל"}, // an undefined byte: after the letter before it
        {"vi_VN", "TCVN5712-1", "Id", "Id"},
        {"vi_VN", "TCVN5712-1", "Vi\xD6t", "Việt"},
    };
    CompiledLocales locales;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + ": " + c.utf8);
        if (!locales.use(c.locale, c.charset)) {
            GTEST_SKIP() << "localedef cannot compile " << c.locale << "." << c.charset << " (package locales)";
        }
        EXPECT_EQ(kova::files::fromAnsi(c.ansi), c.utf8);
        if (c.utf8.find("\uFFFD") == std::string::npos) {
            EXPECT_EQ(kova::files::toAnsi(c.utf8), c.ansi);
        }
    }
}

} // namespace
