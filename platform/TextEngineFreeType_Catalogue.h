// The fonts the FreeType text engine can use: one fontconfig configuration for the whole
// process (the system's fonts plus the Wine fonts folder), built on first use and only
// queried afterwards, under a lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace orv {

class TFontCatalogue {
public:
    struct TMatch {
        std::string File;  // empty when nothing matched
        int Index = 0;
        std::string Family;
    };

    static std::shared_ptr<TFontCatalogue> Instance();
    ~TFontCatalogue();
    TFontCatalogue(const TFontCatalogue&) = delete;
    TFontCatalogue& operator=(const TFontCatalogue&) = delete;

    // The face for a family and style, preferring faces for the language (may be empty).
    TMatch Match(const std::string& Family, bool Bold, bool Italic, const std::string& Language);
    // A face of (preferably) the family that has the character; File empty when none has it.
    TMatch MatchChar(const std::string& Family, bool Bold, bool Italic, char32_t C);

private:
    TFontCatalogue();
    TMatch Query(const std::string& Family, bool Bold, bool Italic, const std::string& Language, char32_t C);

    std::mutex mutex_;
    struct TConfig;
    std::unique_ptr<TConfig> config_;
};

}  // namespace orv
