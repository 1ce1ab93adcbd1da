/*
 * Turns a failed system call's errno into a console error number, and such a number into the line
 * a report shows. The two switches meet only in the numbers: many errno values fold into one
 * number, and each named number has its own cause. ENOSPC, for instance, becomes 61 and then
 * "Error 61 disk full".
 */
#include "console/error_numbers.h"

#include <cerrno>

#include "console/number_text.h"

namespace korvela {

int error_number_for_errno(int errno_value) {
    switch (errno_value) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return error_number::disk_full;
        case EMFILE:
        case ENFILE: return error_number::too_many_files;
        case EROFS: return error_number::write_protected;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY: return error_number::access_denied;
        case ENOENT:
        case ENOTDIR: return error_number::path_not_found;
        case ENXIO: return error_number::file_not_found;
        case EBUSY:
        case EAGAIN:
        case ENOMEDIUM: return error_number::not_ready;
        case EIO:
        case EMEDIUMTYPE: return error_number::damaged_medium;
        case ENODEV:
        case ESHUTDOWN:
        case EHOSTDOWN: return error_number::device_failure;
        // Any errno not listed, 0 included, becomes 51, which error_cause in turn words as "file
        // error" through its own default.
        default: return error_number::unnamed_failure;
    }
}

// The views point at string literals, so they outlive the call; a new cause must be a literal too.
std::string_view error_cause(int number) {
    switch (number) {
        case error_number::illegal_call: return "illegal function call";
        case error_number::file_not_found: return "file or drive not found";
        case error_number::device_failure: return "device failure";
        case error_number::disk_full: return "disk full";
        case error_number::empty_file_name: return "empty file name";
        case error_number::too_many_files: return "too many files open";
        case error_number::write_protected: return "disk write-protected";
        case error_number::not_ready: return "drive not ready";
        case error_number::damaged_medium: return "disk damaged or unreadable";
        case error_number::access_denied: return "access denied";
        case error_number::path_not_found: return "path not found";
        default: return "file error";
    }
}

std::string error_line(int error_number) {
    // No blank follows "Error" because format_number puts a sign place before the digits: 61 comes
    // back as " 61".
    return "Error" + format_number(error_number) + " " + std::string(error_cause(error_number));
}

}  // namespace korvela
