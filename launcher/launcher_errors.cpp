/*
 * Builds the launcher's error texts as exception objects; the functions only return them, and the
 * caller does the throwing. Paths and names are inserted byte for byte, without conversion.
 */
#include "launcher_errors.h"

// The texts are in the ANSI code page 1252, as the error box shows them.

EOSError TempFolderUnavailable() {
    return EOSError("Der tempor\xE4re Ordner kann nicht ermittelt werden");
}

EOSError TempFolderUnsafe(const std::string& folder) {
    return EOSError("Der tempor\xE4re Ordner " + folder + " ist nicht vor \xC4nderungen durch andere gesch\xFCtzt");
}

EOSError InstallationRuns() {
    return EOSError("Die Installation wird bereits ausgef\xFChrt");
}

// The text says only that the path cannot be removed, not that a link was the reason.
EOSError LinkRefused(const std::string& path) {
    return EOSError("Kann " + path + " nicht entfernen");
}

EOSError WorkFolderNotRemovable(const std::string& folder) {
    return EOSError("Kann den Arbeitsordner " + folder + " nicht entfernen");
}

EOSError CannotProtect(const std::string& path) {
    return EOSError("Kann " + path + " nicht sch\xFCtzen");
}

EOSError UnexpectedEntry(const std::string& path) {
    return EOSError("Unerwarteter Eintrag im Arbeitsordner: " + path);
}

EOSError FileChanged(const std::string& path) {
    return EOSError("Datei " + path + " wurde w\xE4hrend der Installation ver\xE4ndert");
}

EOSError FileInUse(const std::string& path) {
    return EOSError("Datei " + path + " wird von einem anderen Programm verwendet");
}

EOSError PayloadDigestUnusable() {
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // \xFC and the f would be read as the single value 0xFCF, too large for a char.
    return EOSError("Die Pr\xFC" "fsummen der Installationsdateien fehlen oder sind besch\xE4" "digt");
}

EOSError PayloadDamaged(const std::string& fileName) {
    // Split for the same reason, as d is a hex digit; the h after \xE4 in FileChanged is not, so
    // that text needs no split.
    return EOSError("Datei " + fileName + " ist besch\xE4" "digt");
}

EOSError CannotRunSetupProgram(const std::string& path, int code) {
    return EOSError("Kann Datei " + path + " nicht ausf\xFChren (Fehler " + std::to_string(code) + ")");
}

EOSError FolderNotHandedOver(const std::string& folder) {
    // Here the b of the next word would join the escape.
    return EOSError("Der Arbeitsordner " + folder + " kann dem Setup nicht \xFC" "bergeben werden");
}
