// Message texts of the cabinet writer and reader.
#pragma once

// These are the message texts that the cabinet code raises, many of them printf-style patterns for
// Format. The number, order and type of the arguments at each call must match the conversions in
// the text: %s takes a char pointer, so a std::string goes in through c_str(), and %lld takes a
// 64-bit integer. Changing a conversion here means changing each call that uses it.
inline constexpr const char* SInvalidCabinetFormat = "Cabinet file does not have the correct format";
inline constexpr const char* SStreamSeekFailed = "Failure setting file stream position";
// A header read that comes up short raises this before the signature is looked at, so a 20-byte
// text file gets this message and not the one about the format.
inline constexpr const char* SCabinetCutShort = "The file %s is not a cabinet or is damaged: its records end early";
inline constexpr const char* SCabinetRecordsFault = "The cabinet %s is damaged: %s";
// The limit counts the terminating 0: 255 characters pass, a 256th raises this.
inline constexpr const char* SCabinetNameTooLong = "The cabinet %s is damaged: a name in it is too long";
inline constexpr const char* SCabLibraryFailed = "The cabinet library cannot start (%s)";
inline constexpr const char* SCabinetDamaged = "The cabinet %s is damaged or uses an unsupported format (%s)";
inline constexpr const char* SCabinetSetIncomplete = "The cabinet set is incomplete: %s cannot be found next to %s";
inline constexpr const char* SCabinetNotCreated = "The cabinet %s cannot be created: %s";
inline constexpr const char* SCabinetNotWritten = "The cabinet %s cannot be written (%s)";
inline constexpr const char* SCabFileNotAdded = "The file %s cannot be added to the cabinet (%s)";
inline constexpr const char* SCabNameLongerThanField = "The cabinet name or path %s is too long";
inline constexpr const char* SNotACabinet = "The file %s is not a cabinet";
inline constexpr const char* SCabNameTooLongForCabinet =
    "The name %s is too long for a cabinet, which holds names of up to 255 characters";
// The readers of other programs refuse a cabinet that lists no file.
inline constexpr const char* SCabNoFiles = "The selection holds no file, and a cabinet holds at least one";
// 65,535 is the largest value of the header's 16-bit file count.
inline constexpr const char* SCabTooManyFiles = "The selection holds %lld files; a cabinet holds at most 65,535";
inline constexpr const char* SCabTooMuchData =
    "The selection holds %lld bytes; a cabinet holds at most 2 GiB (2,147,483,647 bytes)";
inline constexpr const char* SCabinetFull =
    "The data does not fit in the one cabinet %s (a cabinet holds at most 2 GiB)";
