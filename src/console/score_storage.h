#pragma once

#include <string>
#include <string_view>

// Where score files are kept: a folder on disk, or whatever a platform
// offers instead.  The console writes a file through it from begin to
// commit; every write is handed on before it returns.

namespace korvela {

// A failure, already turned into the console's error number.
struct ScoreFileError {
    int error_number;
};

class ScoreStorage {
public:
    virtual ~ScoreStorage() = default;

    // Starts the file of this name, made new or emptied.  The name holds no
    // "/".  Throws ScoreFileError.
    virtual void begin(std::string_view name) = 0;
    virtual void write(std::string_view bytes) = 0;
    // The file is complete.
    virtual void commit() = 0;
    // The file is given up without a report (start-up, or an error already
    // being reported).
    virtual void abandon() noexcept = 0;
    virtual bool is_open() const = 0;
};

}  // namespace korvela
