#include "export/output.h"

#include "platform/files/text_file.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace kova::exporting {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// `bytes` with the controls a terminal acts on escaped (Output::escapeControls).
std::string escaped(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        } else if (c == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) < 0xA0
                   && static_cast<unsigned char>(bytes[i + 1]) >= 0x80) {
            const auto c1 = static_cast<unsigned char>(bytes[++i]);
            out += "\\u00";
            out += kDigits[c1 >> 4];
            out += kDigits[c1 & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

void Output::send(bool whole)
{
    if (text.empty())
        return;
    // A C1 control is two bytes; one cut in half at the end of the buffer waits for the next.
    std::size_t keep = 0;
    if (escapeControls_ && !whole && static_cast<unsigned char>(text.back()) == 0xC2)
        keep = 1;
    const std::string_view bytes(text.data(), text.size() - keep);
    if (escapeControls_)
        writeAll(escaped(bytes));
    else
        writeAll(bytes);
    text.erase(0, text.size() - keep);
}

void Output::writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            files::failOnFile("write", name_, n == 0 ? EIO : errno);
    }
}

namespace {

const std::filesystem::path& checkedTarget(const std::filesystem::path& target, const std::filesystem::path& kept)
{
    files::refuseUnlessRegularOrMissing(target, "write");
    std::error_code error;
    if (std::filesystem::equivalent(target, kept, error))
        throw files::FileError("Cannot write '" + target.string() + "': it is the database being exported.");
    return target;
}

} // namespace

TargetFile::TargetFile(std::filesystem::path target, const std::filesystem::path& kept)
    : target_(checkedTarget(target, kept)), file_(files::createBeside(target_, temporary_)), output_(file_.get(), target_)
{
}

TargetFile::~TargetFile()
{
    if (!committed_) {
        file_.close();
        std::remove(temporary_.c_str());
    }
}

void TargetFile::commit()
{
    output_.flush();
    if (const int err = file_.close(); err != 0)
        files::failOnFile("write", target_, err);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        files::failOnFile("write", target_, errno);
    committed_ = true;
}

} // namespace kova::exporting
