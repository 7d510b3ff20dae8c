#include "platform/TextEngineFreeType_Catalogue.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/stat.h>

#include "platform/TextEngineFreeType.h"

namespace orv {

namespace {

struct TPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternDeleter>;

struct TCharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using TCharSet = std::unique_ptr<FcCharSet, TCharSetDeleter>;

// False for a missing path and for anything that is not a folder.
bool IsFolder(const char* Path) {
    struct stat st {};
    return stat(Path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

struct TFontCatalogue::TConfig {
    struct TDeleter {
        void operator()(FcConfig* c) const { FcConfigDestroy(c); }
    };
    std::unique_ptr<FcConfig, TDeleter> config;
};

std::shared_ptr<TFontCatalogue> TFontCatalogue::Instance() {
    // A function-local static, so it is built once on the first call, even with several threads,
    // and kept for the whole process.
    static const std::shared_ptr<TFontCatalogue> instance(new TFontCatalogue());
    return instance;
}

TFontCatalogue::TFontCatalogue() : config_(std::make_unique<TConfig>()) {
    config_->config.reset(FcInitLoadConfigAndFonts());
    // If the configuration fails to load, config stays empty and every Query returns no match.
    if (config_->config && IsFolder(WineFontsFolder))
        FcConfigAppFontAddDir(config_->config.get(), reinterpret_cast<const FcChar8*>(WineFontsFolder));
}

TFontCatalogue::~TFontCatalogue() = default;

TFontCatalogue::TMatch TFontCatalogue::Query(const std::string& Family, bool Bold, bool Italic,
                                             const std::string& Language, char32_t C) {
    TMatch result;
    FcConfig* cfg = config_->config.get();
    if (!cfg) return result;
    TPattern pat(FcPatternCreate());
    if (!pat) return result;
    FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddInteger(pat.get(), FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat.get(), FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Asks for scalable outline faces only, which OpenFace also requires.
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    FcPatternAddBool(pat.get(), FC_OUTLINE, FcTrue);
    if (!Language.empty()) FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>(Language.c_str()));
    if (C != 0) {
        // The one-character set steers matching towards faces that cover C.
        TCharSet cs(FcCharSetCreate());
        FcCharSetAddChar(cs.get(), C);
        FcPatternAddCharSet(pat.get(), FC_CHARSET, cs.get());
    }
    // Config substitution, then default substitution: the order FcFontMatch expects of its
    // pattern.
    FcConfigSubstitute(cfg, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult res = FcResultNoMatch;
    TPattern match(FcFontMatch(cfg, pat.get(), &res));
    if (!match) return result;
    if (C != 0) {
        FcCharSet* cs = nullptr;
        // The best match can still lack the character, so coverage is checked and an empty result
        // is returned in that case.
        if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, C))
            return result;
    }
    FcChar8* s = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &s) != FcResultMatch || !s) return result;
    result.File = reinterpret_cast<const char*>(s);
    int v = 0;
    // Index stays 0 when the match gives none.
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &v) == FcResultMatch) result.Index = v;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &s) == FcResultMatch && s)
        result.Family = reinterpret_cast<const char*>(s);
    return result;
}

TFontCatalogue::TMatch TFontCatalogue::Match(const std::string& Family, bool Bold, bool Italic,
                                             const std::string& Language) {
    std::lock_guard<std::mutex> lock(mutex_);
    TMatch m = Query(Family, Bold, Italic, Language, 0);
    // Without the Tahoma-compatible face its stand-in is DejaVu Sans, whatever else the
    // system would offer in its place.
    if (strcasecmp(Family.c_str(), "Tahoma") == 0 && strcasecmp(m.Family.c_str(), "Tahoma") != 0)
        m = Query("DejaVu Sans", Bold, Italic, Language, 0);
    return m;
}

TFontCatalogue::TMatch TFontCatalogue::MatchChar(const std::string& Family, bool Bold, bool Italic, char32_t C) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The language is left empty, so only the character and the style steer the choice.
    return Query(Family, Bold, Italic, "", C);
}

}  // namespace orv
