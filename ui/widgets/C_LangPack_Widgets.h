// The widget half of the language pack: the program's Qt objects seen as the ownership
// tree of named components that language files address ("Frm_Options.sp_chap_duration").
//
// Forms are the windows (not menus or tool tips); a form owns every named object inside
// it, however deeply its widgets are nested, except other forms and what a component
// marked as an owner (the dynamic property "orvOwner" set to true) holds: such a component
// owns its own inner objects, which are then named through it. Qt's own inner objects
// (names starting with "qt_") are walked through but never listed. A component that shows
// data (names or numbers such as fonts, sizes and code pages, or a text the program makes)
// carries the dynamic property "orvData" set to true: only its hint is a language's.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "components/C_LangPack_Component.h"
#include "components/C_TextStorage.h"

namespace orv {

// A form's table of run-time texts as a named object, so that a language reaches it.
class TTextStorageObject : public QObject {
    Q_OBJECT
public:
    TTextStorageObject(const QString& Name, std::vector<std::string> EnglishItems, QObject* Parent);
    // Presents a storage its owner keeps (it must outlive this object's use by a language).
    TTextStorageObject(const QString& Name, TTextStorage& External, QObject* Parent);
    TTextStorage& Storage() { return *Storage_; }
    std::string Translate(std::string_view English) const { return Storage_->Translate(English); }
    // Replaces line Index (a language applied) and tells the form, which may show texts made
    // from its table.
    void SetItem(std::size_t Index, const std::string& Text);

signals:
    void Changed();

private:
    TTextStorage Own_;
    TTextStorage* Storage_ = &Own_;
};

// One Qt object as a language component.
class TQtLangComponent : public ILangComponent {
public:
    explicit TQtLangComponent(QObject* Object) : Object_(Object) {}
    std::string Name() const override;
    TLangKind Kind() const override;
    std::vector<std::unique_ptr<ILangComponent>> Owned() const override;
    bool Has(TLangProp P) const override;
    std::string GetText(TLangProp P) const override;
    void SetText(TLangProp P, const std::string& Value) override;
    std::vector<std::string> GetLines(TLangProp P) const override;
    void SetLine(TLangProp P, std::size_t Index, const std::string& Value) override;
    int GetInt(TLangProp P) const override;
    void SetInt(TLangProp P, int Value) override;
    std::optional<TLangFont> Font() const override;
    void SetFont(const TLangFont& Font) override;

    // A window that counts as a form (not a menu, tool tip or splash).
    static bool IsForm(const QObject* Object);
    static bool IsOwner(const QObject* Object);

private:
    QPointer<QObject> Object_;
};

// The application's forms (or, given a root, that object) as a language tree.
class TQtLangTree : public ILangTree {
public:
    // MainForm gives the main font; Root, when given, replaces the application as the
    // top of the walk.
    explicit TQtLangTree(QWidget* MainForm, QObject* Root = nullptr) : MainForm_(MainForm), Root_(Root) {}
    std::unique_ptr<ILangComponent> Root() const override;
    std::optional<TLangFont> MainFont() const override;

private:
    QPointer<QWidget> MainForm_;
    QPointer<QObject> Root_;
};

// A part of a form (a frame or panel made after the form) as a language tree: its components
// under the dotted names they have in the whole form ("Frm_TrevantoMain.Fr_Subtitle.Lb_Font"), so
// that a language file reaches the part alone.
class TQtLangPartTree : public ILangTree {
public:
    TQtLangPartTree(QWidget* MainForm, QWidget* Part) : MainForm_(MainForm), Part_(Part) {}
    std::unique_ptr<ILangComponent> Root() const override;
    std::optional<TLangFont> MainFont() const override;

private:
    QPointer<QWidget> MainForm_;
    QPointer<QWidget> Part_;
};

}  // namespace orv
