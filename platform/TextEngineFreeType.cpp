/*
 * Draws text with FreeType glyphs into 8-bit pictures: the catalogue picks a face for each font
 * and for each character that face lacks, FreeType loads and rasterises glyphs, and HarfBuzz with
 * FriBidi shape whole lines. TImpl holds all state: faces cached by file and index, face choices
 * cached by font, advances cached by the full font key, and the metrics of the selected font,
 * which Select recomputes. The constructor runs Select with a default font, so metrics exist from
 * the start. TextOut places characters one at a time using cached advances, while LineExtent,
 * LineOut and LineCoverage take glyphs and positions from ShapeLine. Each Blit or BlitCoverage
 * renders whatever the face's glyph slot holds, so it must follow its Load directly.
 */
#include "platform/TextEngineFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/TextEngineFreeType_Catalogue.h"

namespace orv {

namespace {

// Monochrome hinting target with embedded bitmaps skipped, so Load receives outlines that it can
// embolden and shear.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
// Anti-aliased glyphs: light hinting keeps the shapes; positions come from the same shaping.
constexpr FT_Int32 kGrayLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
// The shear of a synthesised italic: tan(12 degrees) in 16.16.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// Releases the library with FT_Done_FreeType when TImpl's unique_ptr goes away.
struct TFtLibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
using TFtLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, TFtLibraryDeleter>;

struct THbBufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
using THbBuffer = std::unique_ptr<hb_buffer_t, THbBufferDeleter>;

// One opened face with its HarfBuzz font, at the pixel size last set on it.
class TFace {
public:
    // Takes ownership of the FT_Face. Copying is deleted so the face is released exactly once.
    TFace(FT_Face Face) : face_(Face) {}
    ~TFace() {
        // The HarfBuzz font was created holding a reference to this face, so it is destroyed
        // first.
        if (hb_) hb_font_destroy(hb_);
        FT_Done_Face(face_);
    }
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;

    FT_Face Get() const { return face_; }
    void SetPixelSize(int Ppem) {
        // ppem_ starts at -1, so the first call always sets the size. Each real change tells the
        // HarfBuzz font to re-read the face's size.
        if (Ppem == ppem_) return;
        ppem_ = Ppem;
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(Ppem));
        if (hb_) hb_ft_font_changed(hb_);
    }
    hb_font_t* Hb() {
        // Created lazily, with the same monochrome load flags Load uses, so HarfBuzz advances come
        // from the same hinting.
        if (!hb_) {
            hb_ = hb_ft_font_create_referenced(face_);
            hb_ft_font_set_load_flags(hb_, kLoadFlags);
        }
        return hb_;
    }

private:
    FT_Face face_;
    hb_font_t* hb_ = nullptr;
    int ppem_ = -1;
};

// A face as used for the selected font: what has to be synthesised on it.
struct TUse {
    TFace* Face = nullptr;
    bool SynthBold = false;
    bool SynthItalic = false;
    double ThickenEm = 0;  // a bold face drawn with regular stems: thicken by this much of the em
};

// Width of the stem of 'l' as a part of the em; 0 when the face has no 'l'.
double StemWidth(FT_Face F) {
    // Loads unscaled and unhinted so the box is in font units. A stem 200 units wide in a
    // 2048-unit em gives about 0.098.
    if (F->units_per_EM == 0 || FT_Load_Char(F, 'l', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        F->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&F->glyph->outline, &box);
    return static_cast<double>(box.xMax - box.xMin) / F->units_per_EM;
}

// Rounds FontUnits * Ppem / Upem to the nearest integer, with halves away from zero on both signs.
// For example, Scale(-307, 12, 2048) = -((3684 + 1024) / 2048) = -2. A non-positive Upem gives 0
// instead of dividing.
long long Scale(long long FontUnits, int Ppem, int Upem) {
    if (Upem <= 0) return 0;
    const long long v = FontUnits * Ppem;
    return v >= 0 ? (v + Upem / 2) / Upem : -((-v + Upem / 2) / Upem);
}

}  // namespace

struct TFreeTypeTextEngine::TImpl {
    TFtLibrary library;
    // One catalogue is shared by the whole process; its mutex serialises the fontconfig queries of
    // every engine.
    std::shared_ptr<TFontCatalogue> catalogue = TFontCatalogue::Instance();
    std::map<std::string, std::unique_ptr<TFace>> faces;  // by file and index
    std::map<std::string, TUse> primaries;                // by family, style and character set
    // Faces for characters the primary face lacks, keyed by primaryKey and then by character.
    std::map<std::string, std::map<char32_t, TUse>> fallbacks;
    std::map<std::string, std::map<char32_t, int>> advances;  // by selected font

    TTextFont font;
    std::string fontKey;
    std::string primaryKey;
    TUse primary;
    int ppem = 0;
    int ascent = 0;
    int descent = 0;
    // Pixels a synthesised bold adds to outlines and to positive advances.
    int emboldenPx = 0;
    // False until the first Select, so the first SelectFont is never skipped even if it equals the
    // default font.
    bool selected = false;

    TImpl() {
        FT_Library l = nullptr;
        // On failure library stays empty, OpenFace then returns null, and the engine has no faces.
        if (FT_Init_FreeType(&l) == 0) library.reset(l);
    }

    TFace* OpenFace(const std::string& File, int Index) {
        // The key joins the file and the face index, so faces inside one collection file are kept
        // apart.
        const std::string key = File + "#" + std::to_string(Index);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.get();
        FT_Face f = nullptr;
        TFace* face = nullptr;
        if (library && FT_New_Face(library.get(), File.c_str(), Index, &f) == 0) {
            // Only scalable faces are kept; a bitmap-only face is closed again.
            if (FT_IS_SCALABLE(f)) {
                FT_Select_Charmap(f, FT_ENCODING_UNICODE);
                face = new TFace(f);
            } else {
                FT_Done_Face(f);
            }
        }
        // A failure is cached as null too, so a missing or unusable file is not opened again.
        faces[key].reset(face);
        return face;
    }

    TUse UseOf(const TFontCatalogue::TMatch& M) {
        TUse u;
        if (M.File.empty()) return u;
        u.Face = OpenFace(M.File, M.Index);
        if (!u.Face) return u;
        // What the face itself is (fontconfig's own synthesis rules pretend otherwise).
        FT_Face f = u.Face->Get();
        // Bold if FreeType flags it, or if a valid OS/2 table gives a weight class of 600 or more.
        bool bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
            bold = bold || os2->usWeightClass >= 600;
        // Only a style the face lacks is synthesised: a bold request on a regular face sets
        // SynthBold, while on a bold face it does not.
        u.SynthBold = font.Bold() && !bold;
        u.SynthItalic = font.Italic() && (f->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
        if (font.Bold() && bold) {
            // Some metric-compatible bold faces keep the regular stems and only widen the
            // advances; such a face is thickened to look bold (its advances stay).
            TFontCatalogue::TMatch regular = catalogue->Match(font.Name, false, false, "");
            TFace* r = regular.File.empty() ? nullptr : OpenFace(regular.File, regular.Index);
            const double boldStem = StemWidth(f), regularStem = r && r != u.Face ? StemWidth(r->Get()) : 0;
            // Thickening applies only when the bold stem is at most 15% wider than the regular
            // one. Stems of 0.10 and 0.095 em give 0.10 <= 0.109, so ThickenEm = 0.0855. If the
            // regular match is this same face, its stem counts as 0 and nothing is thickened.
            if (boldStem > 0 && regularStem > 0 && boldStem <= regularStem * 1.15) u.ThickenEm = regularStem * 0.9;
        }
        return u;
    }

    void Select(const TTextFont& F) {
        font = F;
        selected = true;
        // fontKey covers everything that changes advances. primaryKey leaves out the height and
        // the line styles, since the face choice and its synthesis depend only on name, bold,
        // italic and charset.
        fontKey = F.Name + "|" + std::to_string(F.Height) + "|" + std::to_string(F.Style) + "|" +
                  std::to_string(F.Charset);
        primaryKey = F.Name + "|" + std::to_string(F.Style & (fsBold | fsItalic)) + "|" + std::to_string(F.Charset);
        auto it = primaries.find(primaryKey);
        // The first selection of a style queries the catalogue. Later selections reuse the cached
        // choice, including one that found no face.
        if (it == primaries.end())
            it = primaries.emplace(primaryKey, UseOf(catalogue->Match(F.Name, F.Bold(), F.Italic(),
                                                                     CharsetLanguage(F.Charset))))
                     .first;
        primary = it->second;
        // Cleared so that a font without a face measures zero, and ShapeLine returns no glyphs.
        ppem = ascent = descent = 0;
        if (!primary.Face) return;
        FT_Face f = primary.Face->Get();
        const int upem = f->units_per_EM > 0 ? f->units_per_EM : 2048;
        long long asc = f->ascender, desc = -f->descender;
        // When the OS/2 table has nonzero Win ascent plus descent, those values replace the face's
        // ascender and descender.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        }
        // With no usable vertical metrics, the whole em counts as ascent.
        if (asc + desc <= 0) asc = upem, desc = 0;
        // A negative height is the em size, a positive one the cell (ascent + descent).
        if (F.Height < 0) ppem = -F.Height;
        else if (F.Height > 0) ppem = static_cast<int>(Scale(F.Height, upem, static_cast<int>(asc + desc)));
        else ppem = 12;
        // Height -16 gives ppem 16. Height 16 with asc + desc = 2400 and upem 2048 gives Scale(16,
        // 2048, 2400) = 14. Height 0 gives 12. The result is then held to 1..2000 pixels.
        ppem = std::clamp(ppem, 1, 2000);
        // Both are scaled from the same font units, so ascent + descent is the cell height that
        // Metrics and the extents report.
        ascent = static_cast<int>(Scale(asc, ppem, upem));
        descent = static_cast<int>(Scale(desc, ppem, upem));
        // One pixel up to 47 ppem, then one more for each further 24: 47 gives 1 and 48 gives 2.
        emboldenPx = std::max(1, ppem / 24);
    }

    TUse UseFor(char32_t C) {
        if (!primary.Face) return primary;
        FT_Face f = primary.Face->Get();
        // Characters below 32, and any character the primary face maps, stay with the primary
        // face; only the rest look for a fallback.
        if (C < 32 || FT_Get_Char_Index(f, C) != 0) return primary;
        // Cached per primaryKey, since the fallback query and its synthesis depend only on name,
        // bold and italic.
        auto& cache = fallbacks[primaryKey];
        auto it = cache.find(C);
        if (it == cache.end()) {
            TUse u = UseOf(catalogue->MatchChar(font.Name, font.Bold(), font.Italic(), C));
            if (!u.Face) u = primary;  // nobody has it: the primary face's missing-glyph box
            it = cache.emplace(C, u).first;
        }
        return it->second;
    }

    // Loads a glyph at the selected size with the synthesis it needs; its advance in 26.6.
    bool Load(const TUse& U, FT_UInt Glyph, FT_Pos& Advance, FT_Int32 Flags = kLoadFlags) {
        // The size is set on every load because fallback faces are shared by fonts of different
        // heights.
        U.Face->SetPixelSize(ppem);
        FT_Face f = U.Face->Get();
        if (FT_Load_Glyph(f, Glyph, Flags) != 0) return false;
        FT_GlyphSlot slot = f->glyph;
        // The hinted advance in 26.6, taken before the synthesis below changes the outline.
        Advance = slot->advance.x;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (U.SynthBold) {
                // Widens the outline horizontally by emboldenPx pixels (times 64 for 26.6). Only
                // positive advances grow, so zero-width marks keep a zero advance.
                FT_Outline_EmboldenXY(&slot->outline, emboldenPx * 64, 0);
                if (Advance > 0) Advance += emboldenPx * 64;
            }
            if (U.ThickenEm > 0) {
                // ThickenEm 0.0855 at ppem 16 gives 0.0855 * 16 * 64 + 0.5 = 88 units, about 1.4
                // pixels. Shifting by half of that holds the left edge in place, and the advance
                // is left unchanged.
                const FT_Pos s = static_cast<FT_Pos>(U.ThickenEm * ppem * 64 + 0.5);
                FT_Outline_EmboldenXY(&slot->outline, s, 0);
                FT_Outline_Translate(&slot->outline, s / 2, 0);  // keep the left side bearing
            }
            if (U.SynthItalic) {
                // Applied after any emboldening, so thickened stems slant too. The matrix maps x
                // to x + shear * y, leaning points above the baseline to the right.
                FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        return true;
    }

    // Renders the loaded glyph with its origin at (X, Baseline), clipped to the picture.
    void Blit(const TUse& U, TPicture8& Pic, int X, int Baseline, std::uint8_t Class) {
        FT_GlyphSlot slot = U.Face->Get()->glyph;
        // Outlines are rendered at 1 bit per pixel; a slot that already holds a bitmap is used as
        // it is. Anything that is not 1-bit is skipped.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.pitch <= 0 || !bm.buffer) return;
        // bitmap_top is measured upwards from the baseline, so the rows go down from Baseline -
        // bitmap_top.
        const int left = X + slot->bitmap_left, top = Baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = top + static_cast<int>(r);
            if (y < 0 || y >= Pic.Height()) continue;
            const unsigned char* row = bm.buffer + static_cast<std::size_t>(r) * static_cast<std::size_t>(bm.pitch);
            // Bits run most significant first: column c is bit 7 - (c & 7) of byte c / 8.
            for (unsigned c = 0; c < bm.width; ++c)
                if (row[c >> 3] & (0x80 >> (c & 7))) Pic.SetPixel(left + static_cast<int>(c), y, Class);
        }
    }

    // Renders the loaded glyph as coverage with its origin at (X, Baseline): each pixel keeps
    // the larger of its value and the glyph's; clipped to the picture.
    void BlitCoverage(const TUse& U, TPicture8& Pic, int X, int Baseline, bool AntiAlias) {
        FT_GlyphSlot slot = U.Face->Get()->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, AntiAlias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pitch <= 0 || !bm.buffer) return;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        // Maps gray levels onto 0..255. With 256 grays, levels is 255 and values pass through
        // unchanged.
        const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        const int left = X + slot->bitmap_left, top = Baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = top + static_cast<int>(r);
            if (y < 0 || y >= Pic.Height()) continue;
            const unsigned char* row = bm.buffer + static_cast<std::size_t>(r) * static_cast<std::size_t>(bm.pitch);
            std::uint8_t* out = Pic.Row(y);
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = left + static_cast<int>(c);
                if (x < 0 || x >= Pic.Width()) continue;
                int v = mono ? ((row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0) : row[c] * 255 / levels;
                // Keeping the maximum stops overlapping glyphs from lowering each other's
                // coverage.
                if (v > out[x]) out[x] = static_cast<std::uint8_t>(v);
            }
        }
    }

    // Underline and strike-out over one advance.
    void Lines(TPicture8& Pic, int X, int Baseline, int Width, std::uint8_t Class) {
        // Line positions always come from the primary face, even where the glyphs came from
        // fallback faces.
        if (!(font.Style & (fsUnderline | fsStrikeOut)) || !primary.Face || Width <= 0) return;
        FT_Face f = primary.Face->Get();
        const int upem = f->units_per_EM > 0 ? f->units_per_EM : 2048;
        if (font.Style & fsUnderline) {
            long long pos = f->underline_position, thick = f->underline_thickness;
            // Without a thickness in the face, the line is upem/20 thick and upem/10 below the
            // baseline. At upem 2048 and ppem 16 that is a thickness of Scale(102, 16, 2048) = 1
            // pixel.
            if (thick <= 0) thick = upem / 20, pos = -upem / 10;
            const int t = std::max(1, static_cast<int>(Scale(thick, ppem, upem)));
            // underline_position is negative below the baseline, so subtracting it moves the line
            // down; t / 2 centres the line on that position.
            const int y = Baseline - static_cast<int>(Scale(pos, ppem, upem)) - t / 2;
            Pic.FillRect(X, y, Width, t, Class);
        }
        if (font.Style & fsStrikeOut) {
            // By default the line's top is a quarter em above the baseline. The OS/2 strike-out
            // values replace this when the table gives a positive size.
            long long pos = upem / 4, thick = upem / 20;
            if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->yStrikeoutSize > 0) {
                pos = os2->yStrikeoutPosition;
                thick = os2->yStrikeoutSize;
            }
            const int t = std::max(1, static_cast<int>(Scale(thick, ppem, upem)));
            Pic.FillRect(X, Baseline - static_cast<int>(Scale(pos, ppem, upem)), Width, t, Class);
        }
    }

    int CharAdvance(char32_t C) {
        // Cached per fontKey, so each character is measured once per name, height, style and
        // charset.
        auto& cache = advances[fontKey];
        auto it = cache.find(C);
        if (it != cache.end()) return it->second;
        int px = 0;
        TUse u = UseFor(C);
        FT_Pos adv = 0;
        // Rounds 26.6 to the nearest pixel: an advance of 600 units (9.375 px) gives (600 + 32) >>
        // 6 = 9. A failed load caches 0.
        if (u.Face && Load(u, FT_Get_Char_Index(u.Face->Get(), C), adv)) px = static_cast<int>((adv + 32) >> 6);
        cache.emplace(C, px);
        return px;
    }

    // --- whole lines ---

    struct TGlyph {
        TUse Use;
        FT_UInt Index;
        int XOffset, YOffset, Advance;  // 26.6
    };

    // The glyphs of a line in visual order, positioned by HarfBuzz.
    std::vector<TGlyph> ShapeLine(std::u32string_view Text, bool RightToLeft) {
        std::vector<TGlyph> out;
        const auto len = static_cast<FriBidiStrIndex>(Text.size());
        if (len == 0 || !primary.Face) return out;
        // FriBidi takes its own character array, plus per-character output arrays of the same
        // length.
        std::vector<FriBidiChar> chars(Text.begin(), Text.end());
        std::vector<FriBidiCharType> types(Text.size());
        std::vector<FriBidiBracketType> brackets(Text.size());
        std::vector<FriBidiLevel> levels(Text.size());
        fribidi_get_bidi_types(chars.data(), len, types.data());
        fribidi_get_bracket_types(chars.data(), len, types.data(), brackets.data());
        FriBidiParType dir = RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
        // If the levels cannot be computed, the whole line is set to the paragraph level.
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &dir, levels.data()))
            std::fill(levels.begin(), levels.end(), static_cast<FriBidiLevel>(RightToLeft ? 1 : 0));
        // Trailing white space takes the paragraph level (rule L1).
        const FriBidiLevel base = RightToLeft ? 1 : 0;
        // Walks back from the end and stops at the first character that is not white space,
        // explicit or boundary-neutral.
        for (std::size_t i = Text.size(); i-- > 0;) {
            if (!FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i])) break;
            levels[i] = base;
        }

        // Runs of one level and one face, in logical order.
        struct TRun {
            std::size_t Start, Length;
            FriBidiLevel Level;
            TUse Use;
        };
        std::vector<TRun> runs;
        for (std::size_t i = 0; i < Text.size(); ++i) {
            TUse u = UseFor(Text[i]);
            // A new run starts when the level or the face changes. Only faces are compared, so the
            // synthesis flags of a run's first character apply to the whole run.
            if (!runs.empty() && runs.back().Level == levels[i] && runs.back().Use.Face == u.Face) {
                ++runs.back().Length;
            } else {
                runs.push_back({i, 1, levels[i], u});
            }
        }
        // Visual order of the runs (rule L2).
        FriBidiLevel maxLevel = 0, minOdd = 255;
        for (auto& r : runs) {
            maxLevel = std::max(maxLevel, r.Level);
            if (r.Level & 1) minOdd = std::min(minOdd, r.Level);
        }
        // From the highest level down to the lowest odd level, each maximal stretch at or above
        // the current level is reversed. Levels 0, 1, 2 are reversed at 2 and then at 1 over {1,
        // 2}, which gives the order 0, 2, 1.
        for (int lvl = maxLevel; lvl >= minOdd && lvl > 0; --lvl)
            for (std::size_t i = 0; i < runs.size();) {
                if (runs[i].Level < lvl) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < runs.size() && runs[j].Level >= lvl) ++j;
                std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
                i = j;
            }

        // Each buffer gets the whole text with the run as its item range, so HarfBuzz sees the
        // context around the run.
        std::vector<std::uint32_t> text32(Text.begin(), Text.end());
        for (auto& r : runs) {
            // The face must be at the selected size before shaping, since fallback faces may last
            // have been sized for another font.
            r.Use.Face->SetPixelSize(ppem);
            THbBuffer buf(hb_buffer_create());
            hb_buffer_add_utf32(buf.get(), text32.data(), static_cast<int>(text32.size()), static_cast<unsigned>(r.Start),
                                static_cast<int>(r.Length));
            // Odd levels shape right to left, and HarfBuzz then returns the run's glyphs in visual
            // order.
            hb_buffer_set_direction(buf.get(), (r.Level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buf.get());
            hb_shape(r.Use.Face->Hb(), buf.get(), nullptr, 0);
            unsigned n = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
            for (unsigned k = 0; k < n; ++k) {
                int adv = pos[k].x_advance;
                if (r.Use.SynthBold && adv > 0) adv += emboldenPx * 64;
                // After shaping, the codepoint field holds the glyph index. A synthesised bold
                // widens positive advances just as Load does.
                out.push_back({r.Use, info[k].codepoint, pos[k].x_offset, pos[k].y_offset, adv});
            }
        }
        return out;
    }
};

// Selects a default font at once, so metrics and extents work before any SelectFont.
TFreeTypeTextEngine::TFreeTypeTextEngine() : impl_(std::make_unique<TImpl>()) { impl_->Select(TTextFont{}); }

TFreeTypeTextEngine::~TFreeTypeTextEngine() {
    // Faces before the library that made them.
    impl_->faces.clear();
}

void TFreeTypeTextEngine::SelectFont(const TTextFont& Font) {
    // Reselects only when the font changes, which keeps repeated calls from redoing Select's
    // lookups and scaling.
    if (!impl_->selected || !(Font == impl_->font)) impl_->Select(Font);
}

const TTextFont& TFreeTypeTextEngine::SelectedFont() const { return impl_->font; }

TTextMetrics TFreeTypeTextEngine::Metrics() {
    return {impl_->ascent, impl_->descent, impl_->ascent + impl_->descent};
}

TTextSize TFreeTypeTextEngine::TextExtent(std::u32string_view Text) {
    // The height is the cell height. The width sums cached per-character advances without shaping,
    // so it can differ from LineExtent for the same text.
    TTextSize s{0, impl_->ascent + impl_->descent};
    for (char32_t c : Text) s.cx += impl_->CharAdvance(c);
    return s;
}

void TFreeTypeTextEngine::TextOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, std::uint8_t Class) {
    TImpl& d = *impl_;
    // Y is the top of the cell; glyphs sit on the baseline, ascent pixels below it.
    const int baseline = Y + d.ascent;
    for (char32_t c : Text) {
        const int adv = d.CharAdvance(c);
        TUse u = d.UseFor(c);
        FT_Pos a = 0;
        // Each Load reuses the face's glyph slot, so Blit has to follow its own Load directly.
        if (u.Face && d.Load(u, FT_Get_Char_Index(u.Face->Get(), c), a)) d.Blit(u, Picture, X, baseline, Class);
        // Underline and strike-out are drawn for each character over its rounded advance.
        d.Lines(Picture, X, baseline, adv, Class);
        X += adv;
    }
}

TTextSize TFreeTypeTextEngine::LineExtent(std::u32string_view Text, bool RightToLeft) {
    TTextSize s{0, impl_->ascent + impl_->descent};
    long long pen = 0;
    for (const auto& g : impl_->ShapeLine(Text, RightToLeft)) pen += g.Advance;
    // The pen is summed in 26.6 and rounded once at the end. Three 5.5-pixel advances (352 each)
    // give (1056 + 32) >> 6 = 17.
    s.cx = static_cast<int>((pen + 32) >> 6);
    return s;
}

void TFreeTypeTextEngine::LineOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, bool RightToLeft,
                                  std::uint8_t Class) {
    TImpl& d = *impl_;
    const int baseline = Y + d.ascent;
    long long pen = 0;
    for (const auto& g : d.ShapeLine(Text, RightToLeft)) {
        FT_Pos a = 0;
        // Pen and offset are rounded together, so fractional advances do not build up rounding
        // error along the line.
        const int gx = X + static_cast<int>((pen + g.XOffset + 32) >> 6);
        // HarfBuzz y offsets point upwards, so they are subtracted from the baseline.
        const int gy = baseline - static_cast<int>((g.YOffset + 32) >> 6);
        if (d.Load(g.Use, g.Index, a)) d.Blit(g.Use, Picture, gx, gy, Class);
        pen += g.Advance;
    }
    const int width = static_cast<int>((pen + 32) >> 6);
    // Underline and strike-out span the whole shaped width as one rectangle.
    d.Lines(Picture, X, baseline, width, Class);
}

void TFreeTypeTextEngine::LineCoverage(TPicture8& Coverage, int X, int Y, std::u32string_view Text,
                                       bool RightToLeft, bool AntiAlias) {
    TImpl& d = *impl_;
    const int baseline = Y + d.ascent;
    long long pen = 0;
    for (const auto& g : d.ShapeLine(Text, RightToLeft)) {
        FT_Pos a = 0;
        const int gx = X + static_cast<int>((pen + g.XOffset + 32) >> 6);
        const int gy = baseline - static_cast<int>((g.YOffset + 32) >> 6);
        // Anti-aliased coverage loads with light hinting, while the positions still come from
        // ShapeLine's shaping with the monochrome flags.
        if (d.Load(g.Use, g.Index, a, AntiAlias ? kGrayLoadFlags : kLoadFlags))
            d.BlitCoverage(g.Use, Coverage, gx, gy, AntiAlias);
        pen += g.Advance;
    }
    const int width = static_cast<int>((pen + 32) >> 6);
    // Lines are drawn at full coverage 255, with or without anti-aliasing.
    d.Lines(Coverage, X, baseline, width, 255);
}

std::string TFreeTypeTextEngine::SelectedFaceFile() {
    // Recovers the file by searching the face cache for the pointer and cutting off the key's
    // "#index" suffix.
    if (!impl_->primary.Face) return "";
    for (const auto& [key, face] : impl_->faces)
        if (face.get() == impl_->primary.Face) return key.substr(0, key.rfind('#'));
    return "";
}

// Reports the synthesis chosen for the primary face of the selected font, not for fallback faces.
bool TFreeTypeTextEngine::SynthesisedBold() { return impl_->primary.SynthBold; }
bool TFreeTypeTextEngine::SynthesisedItalic() { return impl_->primary.SynthItalic; }

std::unique_ptr<TTextEngine> CreateTextEngine() { return std::make_unique<TFreeTypeTextEngine>(); }

}  // namespace orv
