/*
 * Builds the texts of the launcher commands' failures and warnings from paths, names and reasons
 * that the caller supplies. The failure functions return an exception object and throw nothing
 * themselves, so the caller writes the throw; the warning functions return plain strings. Some
 * functions are built on a more general one, such as NotALauncher or NotAStub, so that related
 * messages begin alike. The texts carry no "hzl: " in front, because Run in hzl.cpp prints it;
 * only Refused adds it, between its messages.
 */
#include "hzl_errors.h"

// This one and NotAFolder go through CannotRead and so have the type EFileAccessError: a handler
// for EHzlError does not catch them.
EFileAccessError SetFolderMissing(const std::string& folder) {
    return CannotRead(folder, "no such folder");
}

EFileAccessError NotAFolder(const std::string& path) {
    return CannotRead(path, "not a folder");
}

EHzlError SetLacksFile(const std::string& folder, const std::string& name, const std::string& plain) {
    std::string message = "the installation set " + folder + " lacks " + name;
    // An empty plain name means that the row has no plain form, so no alternative is offered. With
    // the names A and B the text ends in "lacks A (or B to pack it from)".
    if (!plain.empty()) {
        message += " (or " + plain + " to pack it from)";
    }
    return EHzlError(message);
}

EHzlError DoesNotExpand(const std::string& name, const std::string& path, const std::string& reason) {
    return EHzlError(name + " (" + path + ") does not expand: " + reason);
}

EHzlError NotItsSource(const std::string& name, const std::string& source) {
    return EHzlError(name + " does not expand to its source " + source);
}

// The reason is a clause of its own after the colon; ReadLauncherImage passes the message of the
// failed image reading here.
EHzlError NotALauncher(const std::string& path, const std::string& reason) {
    return EHzlError(path + " is not a launcher: " + reason);
}

EHzlError LacksPayloadResource(const std::string& path, const std::string& resource) {
    return NotALauncher(path, "it lacks the payload resource " + resource);
}

// "Above" refers to lines already on stdout, so this is to be thrown only after the checks have
// been printed. Run flushes stdout before it prints the message, which keeps that order.
EHzlError FailsACheck(const std::string& launcherPath) {
    return EHzlError(launcherPath + ": it fails a check above");
}

EHzlError NotAStub(const std::string& path, const std::string& reason) {
    return EHzlError(path + " is not a launcher stub: " + reason);
}

EHzlError StubCarriesPayload(const std::string& path, const std::string& resource) {
    return NotAStub(path, "it already carries " + resource);
}

// places goes into the brackets as it is, so several places have to be joined by the caller.
EHzlError NoStubFound(const std::string& places) {
    return EHzlError("no launcher stub found (looked for " + places + "); give one with --stub");
}

EHzlError BadIcon(const std::string& path, const std::string& reason) {
    return EHzlError("cannot use the icon " + path + ": " + reason);
}

EHzlError NameLeavesFolder(const std::string& name) {
    return EHzlError("the file name \"" + name + "\" would leave the output folder");
}

// Names all missing rows in one message, so that the user can complete the set in one go. The list
// must not be empty, or the text would stop after "lacks".
EHzlError SetLacksFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string message = "the installation set " + folder + " lacks ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The comma goes before each row but the first: the rows {A, B} and {C, ""} give "lacks A
        // (or B to pack it from), C".
        message += (i == 0 ? "" : ", ") + rows[i].first;
        if (!rows[i].second.empty()) {
            message += " (or " + rows[i].second + " to pack it from)";
        }
    }
    return EHzlError(message);
}

// kind stands between "is" and "not a folder", so it has to be a noun with its article, such as "a
// file". NotAPlainFile and OutputIsNoFile take theirs in the same way.
EHzlError SetIsNoFolder(const std::string& folder, const std::string& kind) {
    return EHzlError("the installation set " + folder + " is " + kind + ", not a folder");
}

EHzlError NotAPlainFile(const std::string& path, const std::string& kind) {
    return EHzlError(path + " is " + kind + ", not a file");
}

EHzlError BothForms(const std::string& folder, const std::string& name, const std::string& plain) {
    return EHzlError("the installation set " + folder + " holds both " + name + " and " + plain +
                     "; keep only the one that is to ship");
}

EHzlError NotAProgram(const std::string& name, const std::string& path, const std::string& reason) {
    return EHzlError(name + " (" + path + ") is " + reason + ", not a Windows program");
}

// Only the name is changed, so the message reads "the expansion of NAME (PATH) is ..., not a
// Windows program" and can be told from a fault in the file itself.
EHzlError ExpansionNotAProgram(const std::string& name, const std::string& path, const std::string& reason) {
    return NotAProgram("the expansion of " + name, path, reason);
}

EHzlError CannotPackRow(const std::string& name, const std::string& reason) {
    return EHzlError(name + ": " + reason);
}

EHzlError OutputInsideSet(const std::string& output, const std::string& folder) {
    return EHzlError("the output " + output + " lies in the installation set " + folder +
                     "; write it elsewhere");
}

EHzlError OutputIsStub(const std::string& output) {
    return EHzlError("the output " + output + " is the stub itself");
}

EHzlError OutputReadOnly(const std::string& output) {
    return EHzlError("the output " + output + " is read-only; make it writable or remove it to replace it");
}

EHzlError OutputFolderMissing(const std::string& output) {
    return EHzlError("the folder of the output " + output + " does not exist");
}

EHzlError OutputIsNoFile(const std::string& output, const std::string& kind) {
    return EHzlError("the output " + output + " is " + kind + ", not a file");
}

// The text promises that nothing was written, so it may be used only before the output is put in
// place.
EHzlError ChangedWhileRead(const std::string& path) {
    return EHzlError(path + " changed while hzl build read it; nothing was written");
}

EHzlError BadOption(const std::string& option, const std::string& reason) {
    return EHzlError(option + ": " + reason);
}

EHzlError TooLarge(const std::string& output, std::uint64_t size, std::uint64_t limit) {
    return EHzlError("the launcher " + output + " would be " + std::to_string(size) +
                     " bytes; no 32-bit Windows can map an image above " + std::to_string(limit) + " bytes");
}

// Joins the messages into one exception, in the order given. An empty list gives an empty message.
EHzlError Refused(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) {
        // Run prints "hzl: " once before the whole text, so each later line has to bring its own:
        // "a" and "b" become "a\nhzl: b", which shows as two lines that both start with "hzl: ".
        text += (text.empty() ? "" : "\nhzl: ") + message;
    }
    return EHzlError(text);
}

std::string ExtraFileWarning(const std::string& folder, const std::string& name) {
    return "warning: the installation set " + folder + " holds " + name + ", which no row takes; it is left out";
}

std::string EmptyTextWarning(const std::string& path) {
    return "warning: " + path + " is empty";
}

std::string NotWindows1252Warning(const std::string& path, const std::string& reason) {
    return "warning: " + path + " is not Windows-1252 text: " + reason;
}

// Unlike TooLarge this is no refusal. Both numbers are in bytes, and the limit shown is the one
// passed in.
std::string LargeLauncherWarning(const std::string& output, std::uint64_t size, std::uint64_t limit) {
    return "warning: the launcher " + output + " is " + std::to_string(size) + " bytes; launchers above " +
           std::to_string(limit) + " bytes were not seen to start under Wine";
}
