#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "file_access_errors.h"

// Failures of hzl's launcher commands: an installation set that is
// incomplete or does not expand, a program that is not a launcher. Files
// that cannot be read or written raise EFileAccessError.
class EHzlError : public Exception {
public:
    explicit EHzlError(std::string message) : Exception("EHzlError", std::move(message)) {}
};

// Each failure's text is built here and nowhere else.
EFileAccessError SetFolderMissing(const std::string& folder);
EFileAccessError NotAFolder(const std::string& path);
EHzlError SetLacksFile(const std::string& folder, const std::string& name, const std::string& plain);
// rows: each missing row's file name and its plain file's (empty for none).
EHzlError SetLacksFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& rows);
EHzlError SetIsNoFolder(const std::string& folder, const std::string& kind);
EHzlError NotAPlainFile(const std::string& path, const std::string& kind);
EHzlError BothForms(const std::string& folder, const std::string& name, const std::string& plain);
EHzlError NotAProgram(const std::string& name, const std::string& path, const std::string& reason);
EHzlError ExpansionNotAProgram(const std::string& name, const std::string& path, const std::string& reason);
EHzlError CannotPackRow(const std::string& name, const std::string& reason);
EHzlError OutputInsideSet(const std::string& output, const std::string& folder);
EHzlError OutputIsStub(const std::string& output);
EHzlError OutputReadOnly(const std::string& output);
EHzlError OutputFolderMissing(const std::string& output);
EHzlError OutputIsNoFile(const std::string& output, const std::string& kind);
EHzlError ChangedWhileRead(const std::string& path);
EHzlError BadOption(const std::string& option, const std::string& reason);
EHzlError TooLarge(const std::string& output, std::uint64_t size, std::uint64_t limit);
// Several failures found at once, one to a line.
EHzlError Refused(const std::vector<std::string>& messages);

// Warnings, printed on stderr; the build goes on.
std::string ExtraFileWarning(const std::string& folder, const std::string& name);
std::string EmptyTextWarning(const std::string& path);
std::string NotWindows1252Warning(const std::string& path, const std::string& reason);
std::string LargeLauncherWarning(const std::string& output, std::uint64_t size, std::uint64_t limit);
EHzlError DoesNotExpand(const std::string& name, const std::string& path, const std::string& reason);
EHzlError NotItsSource(const std::string& name, const std::string& source);
EHzlError NotALauncher(const std::string& path, const std::string& reason);
EHzlError LacksPayloadResource(const std::string& path, const std::string& resource);
EHzlError FailsACheck(const std::string& launcherPath);
EHzlError NotAStub(const std::string& path, const std::string& reason);
EHzlError StubCarriesPayload(const std::string& path, const std::string& resource);
EHzlError NoStubFound(const std::string& places);
EHzlError BadIcon(const std::string& path, const std::string& reason);
EHzlError NameLeavesFolder(const std::string& name);
