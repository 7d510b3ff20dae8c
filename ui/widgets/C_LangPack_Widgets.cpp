/*
 * Presents the program's Qt objects to the language pack as a tree of ILangComponent nodes.
 * TQtLangTree starts from a given root object, or from a bare application root that lists the
 * top-level forms sorted by name. TQtLangPartTree starts from a form, or from a TQtPartRoot named
 * by the dotted names of a part's owners. Each node's Owned walks QObject children through
 * CollectOwned. TQtLangComponent maps each language property to the Qt getter or setter of the
 * class qobject_cast finds, checking classes in a fixed order, and holds its object by QPointer,
 * so its methods return empty or zero once the object is deleted.
 */
#include "ui/widgets/C_LangPack_Widgets.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

#include "ui/widgets/U_QtText.h"

namespace orv {

namespace {

// QString::toStdString yields UTF-8.
std::string S(const QString& Q) { return Q.toStdString(); }

// A missing dynamic property gives an invalid QVariant whose toBool is false, so only objects that
// set "orvData" to true count as data.
bool IsData(const QObject* O) { return O->property("orvData").toBool(); }

// A named object that is not one of Qt's inner ones: it is listed as a component.
bool IsListed(const QObject* O) {
    // An empty name has no dotted path to address it; a name such as "qt_x" is skipped here,
    // though CollectOwned still walks through that object.
    const QString Name = O->objectName();
    return !Name.isEmpty() && !Name.startsWith(QLatin1String("qt_"));
}

// The main form's font, or the application's when there is no main form.
TLangFont MainFontOf(const QWidget* MainForm) {
    // pointSize is -1 for a font sized in pixels, and that value is passed on unchanged.
    const QFont F = MainForm ? MainForm->font() : QApplication::font();
    return TLangFont{F.family().toStdString(), F.pointSize()};
}

// A root that only owns components: it has no properties of its own.
class TQtBareRoot : public ILangComponent {
public:
    // Every query answers "none" and every setter ignores its value, so nothing is ever read from
    // or applied to the root itself; subclasses supply only Name and Owned.
    TLangKind Kind() const override { return TLangKind::Other; }
    bool Has(TLangProp) const override { return false; }
    std::string GetText(TLangProp) const override { return ""; }
    void SetText(TLangProp, const std::string&) override {}
    std::vector<std::string> GetLines(TLangProp) const override { return {}; }
    void SetLine(TLangProp, std::size_t, const std::string&) override {}
    int GetInt(TLangProp) const override { return 0; }
    void SetInt(TLangProp, int) override {}
    std::optional<TLangFont> Font() const override { return std::nullopt; }
    void SetFont(const TLangFont&) override {}
};

// The application's root: it has no name and owns the forms.
class TQtAppRoot : public TQtBareRoot {
public:
    std::string Name() const override { return ""; }
    std::vector<std::unique_ptr<ILangComponent>> Owned() const override {
        // topLevelWidgets also returns hidden windows, menus and tool tips; IsForm keeps only the
        // windows that count as forms.
        QList<QWidget*> Forms;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (TQtLangComponent::IsForm(W)) Forms.push_back(W);
        // The order of Qt's list is not fixed; forms are walked by name.
        std::stable_sort(Forms.begin(), Forms.end(),
                         [](QWidget* A, QWidget* B) { return A->objectName() < B->objectName(); });
        // The stable sort keeps Qt's order among forms with equal names, for example two unnamed
        // ones.
        std::vector<std::unique_ptr<ILangComponent>> R;
        for (QWidget* W : Forms) R.push_back(std::make_unique<TQtLangComponent>(W));
        return R;
    }
};

// The tab widget whose page W is, and the page's index; null when W is no tab page.
QTabWidget* TabOf(const QObject* O, int& Index) {
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is that stack
    // and the stack's parent is the tab widget.
    auto* W = qobject_cast<const QWidget*>(O);
    if (!W || !W->parent()) return nullptr;
    auto* Stack = qobject_cast<QStackedWidget*>(W->parent());
    if (!Stack) return nullptr;
    auto* Tabs = qobject_cast<QTabWidget*>(Stack->parent());
    if (!Tabs) return nullptr;
    Index = Tabs->indexOf(const_cast<QWidget*>(W));
    // indexOf gives -1 when W sits in some other stacked widget inside the tab widget, so such a
    // widget is not taken for a page.
    return Index >= 0 ? Tabs : nullptr;
}

// Qt's default tool tip of an action (its text without "&" and a trailing "...").
QString DefaultActionTip(const QAction* A) {
    // Example: "&Open..." loses every "..." to give "&Open"; a lone "&" is dropped, giving "Open";
    // "Save && Quit" keeps one "&" to give "Save & Quit".
    QString T = A->text();
    T.remove(QStringLiteral("..."));
    QString R;
    for (int I = 0; I < T.size(); ++I) {
        if (T[I] == QLatin1Char('&')) {
            if (I + 1 < T.size() && T[I + 1] == QLatin1Char('&')) R += T[++I];
            continue;
        }
        R += T[I];
    }
    return R;
}

// QAction::toolTip falls back to text derived from the caption, so a tool tip equal to that
// derived text counts as none, and the Hint reads empty instead of repeating the caption.
bool ExplicitActionTip(const QAction* A) { return A->toolTip() != DefaultActionTip(A); }

// Every object inside Owner that Owner owns: named ones are listed, unnamed ones and
// Qt's inner ones walked through; forms and other owners are listed but not entered.
void CollectOwned(const QObject* Owner, std::vector<std::unique_ptr<ILangComponent>>& Out) {
    // Only direct children are checked here; recursion reaches deeper ones, and the output follows
    // Qt's children order.
    for (QObject* C : Owner->children()) {
        if (TQtLangComponent::IsForm(C)) continue;
        // A listed non-owner is still entered below, so a named panel and the named controls
        // inside it end up side by side in one flat list.
        if (IsListed(C)) Out.push_back(std::make_unique<TQtLangComponent>(C));
        // The inner parts of Qt's own controls (a tab bar's scroll buttons, a combo box's
        // list, a spin box's edit) are not the program's components.
        const bool QtControl = qobject_cast<QTabBar*>(C) || qobject_cast<QComboBox*>(C) ||
                               qobject_cast<QAbstractSpinBox*>(C) || qobject_cast<QLineEdit*>(C);
        // Example: form F holds an unnamed layout widget U, which holds button "Bt_Ok"; U is
        // walked through and Bt_Ok is listed directly under F. An owner is listed but not entered,
        // because its children come from its own Owned.
        if (!QtControl && !TQtLangComponent::IsOwner(C)) CollectOwned(C, Out);
    }
}

// The root of a part's walk: it stands for the owners of the part (its form and the owners
// between them), named by their dotted names joined, and owns what they own of the part.
class TQtPartRoot : public TQtBareRoot {
public:
    // Name is the dotted owner path built by TQtLangPartTree::Root.
    TQtPartRoot(std::string Name, QObject* Part) : Name_(std::move(Name)), Part_(Part) {}
    std::string Name() const override { return Name_; }
    std::vector<std::unique_ptr<ILangComponent>> Owned() const override {
        std::vector<std::unique_ptr<ILangComponent>> R;
        // The part is held by QPointer: once it is deleted, the root owns nothing.
        if (!Part_) return R;
        // The part itself is listed when it is named, so a named frame appears as a component
        // under its owners' name, beside its contents.
        if (IsListed(Part_)) R.push_back(std::make_unique<TQtLangComponent>(Part_));
        // An owner names its inner components through itself (its own Owned); otherwise the
        // part's owner owns them.
        if (!TQtLangComponent::IsOwner(Part_)) CollectOwned(Part_, R);
        return R;
    }

private:
    std::string Name_;
    QPointer<QObject> Part_;
};

// Only a QTreeWidget yields a header item; its column captions are treated as Items.
QTreeWidgetItem* HeaderOf(const QObject* O) {
    auto* T = qobject_cast<const QTreeWidget*>(O);
    return T ? T->headerItem() : nullptr;
}

// An empty text gives no lines rather than one empty line. "a\nb" gives two lines, and a trailing
// newline gives a trailing empty line.
QStringList PlainLines(const QString& Text) {
    if (Text.isEmpty()) return {};
    return Text.split(QLatin1Char('\n'));
}

}  // namespace

// Storage_ keeps its default of &Own_, so this object works on its own table built from the
// English items.
TTextStorageObject::TTextStorageObject(const QString& Name, std::vector<std::string> EnglishItems, QObject* Parent)
    : QObject(Parent), Own_(std::move(EnglishItems)) {
    setObjectName(Name);
}

// Storage_ points at External, and Own_ stays unused.
TTextStorageObject::TTextStorageObject(const QString& Name, TTextStorage& External, QObject* Parent)
    : QObject(Parent), Storage_(&External) {
    setObjectName(Name);
}

void TTextStorageObject::SetItem(std::size_t Index, const std::string& Text) {
    Storage_->SetItem(Index, Text);
    // The signal is emitted after the store, so handlers already read the new text.
    emit Changed();
}

bool TQtLangComponent::IsForm(const QObject* Object) {
    auto* W = qobject_cast<const QWidget*>(Object);
    if (!W || !W->isWindow()) return false;
    // A floating panel or tool bar still belongs to its main window.
    if (qobject_cast<const QDockWidget*>(W) || qobject_cast<const QToolBar*>(W)) return false;
    const Qt::WindowType T = W->windowType();
    // The whole window type is compared, so dialogs, tool windows and plain windows count as
    // forms, while popups (menus, combo lists), tool tips, splash screens and the desktop do not.
    return T != Qt::Popup && T != Qt::ToolTip && T != Qt::SplashScreen && T != Qt::Desktop;
}

bool TQtLangComponent::IsOwner(const QObject* Object) {
    // The "orvOwner" flag is read the same way as "orvData"; a form is always an owner.
    return IsForm(Object) || Object->property("orvOwner").toBool();
}

std::string TQtLangComponent::Name() const { return Object_ ? S(Object_->objectName()) : std::string(); }

// The order matters: a QMenu is also a widget, so it must be caught as MenuItem before the
// isWidgetType test. A TTextStorageObject is a plain QObject.
TLangKind TQtLangComponent::Kind() const {
    if (!Object_) return TLangKind::Other;
    if (qobject_cast<TTextStorageObject*>(Object_)) return TLangKind::StringTable;
    if (qobject_cast<QAction*>(Object_) || qobject_cast<QMenu*>(Object_)) return TLangKind::MenuItem;
    if (Object_->isWidgetType()) return TLangKind::Control;
    return TLangKind::Other;
}

std::vector<std::unique_ptr<ILangComponent>> TQtLangComponent::Owned() const {
    std::vector<std::unique_ptr<ILangComponent>> R;
    // A non-owner owns nothing: its children are listed by the enclosing owner's CollectOwned.
    if (Object_ && IsOwner(Object_)) CollectOwned(Object_, R);
    return R;
}

bool TQtLangComponent::Has(TLangProp P) const {
    QObject* O = Object_;
    if (!O) return false;
    auto* W = qobject_cast<QWidget*>(O);
    int Tab = -1;
    // What a component marked as data shows (names, numbers, a text made by the program) is
    // never a language's; its hint still is.
    if (IsData(O) && (P == TLangProp::Caption || P == TLangProp::Text || P == TLangProp::Items ||
                      P == TLangProp::Lines || P == TLangProp::Strings))
        return false;
    switch (P) {
        // Caption covers the same classes GetText and SetText reach: a form's window title, a
        // button or label text, a group or menu title, an action text, and a tab page's tab text.
        case TLangProp::Caption:
            return (W && IsForm(W)) || qobject_cast<QAbstractButton*>(O) || qobject_cast<QLabel*>(O) ||
                   qobject_cast<QGroupBox*>(O) || qobject_cast<QDockWidget*>(O) || qobject_cast<QMenu*>(O) ||
                   qobject_cast<QAction*>(O) || TabOf(O, Tab);
        // An editable combo box's text is a value (a size, a name), never a label: only its
        // items are texts.
        case TLangProp::Text: return qobject_cast<QLineEdit*>(O) != nullptr;
        // Every widget has a tool tip, and so does every action.
        case TLangProp::Hint: return W != nullptr || qobject_cast<QAction*>(O);
        // Present only when the object carries a "ShowHint" property, declared or dynamic.
        case TLangProp::ShowHint: return O->property("ShowHint").isValid();
        case TLangProp::Items:
            return qobject_cast<QComboBox*>(O) || qobject_cast<QListWidget*>(O) || HeaderOf(O) ||
                   qobject_cast<TTextStorageObject*>(O);
        case TLangProp::Lines: return qobject_cast<QPlainTextEdit*>(O) || qobject_cast<QTextEdit*>(O);
        // No Qt class handled here supplies Strings.
        case TLangProp::Strings: return false;
        case TLangProp::ItemIndex: return qobject_cast<QComboBox*>(O) || qobject_cast<QListWidget*>(O);
        case TLangProp::Alignment: return qobject_cast<QLabel*>(O) || qobject_cast<QLineEdit*>(O);
        case TLangProp::Layout: return qobject_cast<QAbstractButton*>(O) != nullptr;
    }
    return false;
}

std::string TQtLangComponent::GetText(TLangProp P) const {
    QObject* O = Object_;
    if (!O) return "";
    int Tab = -1;
    // A tab page is checked first, so a page that is also, say, a QGroupBox reports its tab text.
    // The QWidget case last gives a form's window title.
    if (P == TLangProp::Caption) {
        if (auto* T = TabOf(O, Tab)) return S(T->tabText(Tab));
        if (auto* B = qobject_cast<QAbstractButton*>(O)) return S(B->text());
        if (auto* L = qobject_cast<QLabel*>(O)) return S(L->text());
        if (auto* G = qobject_cast<QGroupBox*>(O)) return S(G->title());
        if (auto* M = qobject_cast<QMenu*>(O)) return S(M->title());
        if (auto* A = qobject_cast<QAction*>(O)) return S(A->text());
        if (auto* W = qobject_cast<QWidget*>(O)) return S(W->windowTitle());
    } else if (P == TLangProp::Text) {
        if (auto* E = qobject_cast<QLineEdit*>(O)) return S(E->text());
    } else if (P == TLangProp::Hint) {
        if (auto* T = TabOf(O, Tab)) return S(T->tabToolTip(Tab));
        if (auto* A = qobject_cast<QAction*>(O)) return ExplicitActionTip(A) ? S(A->toolTip()) : std::string();
        if (auto* W = qobject_cast<QWidget*>(O)) return S(W->toolTip());
    }
    return "";
}

void TQtLangComponent::SetText(TLangProp P, const std::string& Value) {
    QObject* O = Object_;
    if (!O) return;
    const QString V = Q(Value);
    int Tab = -1;
    if (P == TLangProp::Caption) {
        // The class order mirrors GetText, so a read and a later write reach the same Qt property.
        if (auto* T = TabOf(O, Tab)) T->setTabText(Tab, V);
        else if (auto* B = qobject_cast<QAbstractButton*>(O)) B->setText(V);
        else if (auto* L = qobject_cast<QLabel*>(O)) L->setText(V);
        else if (auto* G = qobject_cast<QGroupBox*>(O)) G->setTitle(V);
        else if (auto* M = qobject_cast<QMenu*>(O)) M->setTitle(V);
        else if (auto* A = qobject_cast<QAction*>(O)) A->setText(V);
        else if (auto* W = qobject_cast<QWidget*>(O)) W->setWindowTitle(V);
    } else if (P == TLangProp::Text) {
        if (auto* E = qobject_cast<QLineEdit*>(O)) E->setText(V);
    } else if (P == TLangProp::Hint) {
        if (auto* T = TabOf(O, Tab)) T->setTabToolTip(Tab, V);
        else if (auto* A = qobject_cast<QAction*>(O)) A->setToolTip(V);
        else if (auto* W = qobject_cast<QWidget*>(O)) W->setToolTip(V);
    }
}

std::vector<std::string> TQtLangComponent::GetLines(TLangProp P) const {
    std::vector<std::string> R;
    QObject* O = Object_;
    if (!O) return R;
    // The classes are tried in the same order as in SetLine, so item N read here is the item N
    // written there.
    if (P == TLangProp::Items) {
        if (auto* Cb = qobject_cast<QComboBox*>(O))
            for (int I = 0; I < Cb->count(); ++I) R.push_back(S(Cb->itemText(I)));
        else if (auto* L = qobject_cast<QListWidget*>(O))
            for (int I = 0; I < L->count(); ++I) R.push_back(S(L->item(I)->text()));
        else if (auto* H = HeaderOf(O))
            for (int I = 0; I < H->columnCount(); ++I) R.push_back(S(H->text(I)));
        else if (auto* T = qobject_cast<TTextStorageObject*>(O))
            R = T->Storage().Items();
    } else if (P == TLangProp::Lines) {
        QString Text;
        if (auto* E = qobject_cast<QPlainTextEdit*>(O)) Text = E->toPlainText();
        else if (auto* E2 = qobject_cast<QTextEdit*>(O)) Text = E2->toPlainText();
        for (const QString& L : PlainLines(Text)) R.push_back(S(L));
    }
    return R;
}

void TQtLangComponent::SetLine(TLangProp P, std::size_t Index, const std::string& Value) {
    QObject* O = Object_;
    if (!O) return;
    // Indexes at or past the count are ignored below; no item is ever added.
    const int I = static_cast<int>(Index);
    if (P == TLangProp::Items) {
        if (auto* Cb = qobject_cast<QComboBox*>(O)) {
            if (I < Cb->count()) Cb->setItemText(I, Q(Value));
        } else if (auto* L = qobject_cast<QListWidget*>(O)) {
            if (I < L->count()) L->item(I)->setText(Q(Value));
        } else if (auto* H = HeaderOf(O)) {
            if (I < H->columnCount()) H->setText(I, Q(Value));
        } else if (auto* T = qobject_cast<TTextStorageObject*>(O)) {
            // The size_t index is passed on as is; range handling is left to
            // TTextStorage::SetItem.
            T->SetItem(Index, Value);
        }
    } else if (P == TLangProp::Lines) {
        // The whole text is rebuilt: read the lines, replace one, and write the join back through
        // setPlainText. Example: "a\nb" with Index 1 and "c" becomes "a\nc"; Index 2 changes
        // nothing.
        auto Lines = GetLines(P);
        if (Index >= Lines.size()) return;
        Lines[Index] = Value;
        QStringList Q;
        for (const auto& L : Lines) Q << QString::fromStdString(L);
        if (auto* E = qobject_cast<QPlainTextEdit*>(O)) E->setPlainText(Q.join(QLatin1Char('\n')));
        else if (auto* E2 = qobject_cast<QTextEdit*>(O)) E2->setPlainText(Q.join(QLatin1Char('\n')));
    }
}

int TQtLangComponent::GetInt(TLangProp P) const {
    QObject* O = Object_;
    if (!O) return 0;
    switch (P) {
        // A missing property reads as 0.
        case TLangProp::ShowHint: return O->property("ShowHint").toBool() ? 1 : 0;
        case TLangProp::ItemIndex:
            if (auto* Cb = qobject_cast<QComboBox*>(O)) return Cb->currentIndex();
            if (auto* L = qobject_cast<QListWidget*>(O)) return L->currentRow();
            // -1 matches Qt's own "no current item" for both classes.
            return -1;
        case TLangProp::Alignment: {
            // A default Qt::Alignment is empty, so other objects read 0. Only right alignment maps
            // to 1; centred text reads as 0.
            Qt::Alignment A;
            if (auto* L = qobject_cast<QLabel*>(O)) A = L->alignment();
            else if (auto* E = qobject_cast<QLineEdit*>(O)) A = E->alignment();
            return (A & Qt::AlignRight) ? 1 : 0;
        }
        case TLangProp::Layout:
            // 1 means right-to-left and 0 means left-to-right; other widgets read 0.
            if (auto* B = qobject_cast<QAbstractButton*>(O)) return B->layoutDirection() == Qt::RightToLeft ? 1 : 0;
            return 0;
        default: return 0;
    }
}

void TQtLangComponent::SetInt(TLangProp P, int Value) {
    QObject* O = Object_;
    if (!O) return;
    switch (P) {
        case TLangProp::ShowHint: O->setProperty("ShowHint", Value != 0); break;
        case TLangProp::ItemIndex:
            // Only a change is set: setting "no item" again would empty the text typed into
            // an editable combo box.
            if (auto* Cb = qobject_cast<QComboBox*>(O)) {
                if (Cb->currentIndex() != Value) Cb->setCurrentIndex(Value);
            }
            else if (auto* L = qobject_cast<QListWidget*>(O)) L->setCurrentRow(Value);
            break;
        case TLangProp::Alignment: {
            // Any value other than 1 means left. The vertical flags are kept:
            // AlignRight|AlignVCenter set to 0 becomes AlignLeft|AlignVCenter.
            const Qt::Alignment H = Value == 1 ? Qt::AlignRight : Qt::AlignLeft;
            if (auto* L = qobject_cast<QLabel*>(O))
                L->setAlignment((L->alignment() & ~Qt::AlignHorizontal_Mask) | H);
            else if (auto* E = qobject_cast<QLineEdit*>(O))
                E->setAlignment((E->alignment() & ~Qt::AlignHorizontal_Mask) | H);
            break;
        }
        case TLangProp::Layout:
            if (auto* B = qobject_cast<QAbstractButton*>(O))
                B->setLayoutDirection(Value == 1 ? Qt::RightToLeft : Qt::LeftToRight);
            break;
        default: break;
    }
}

std::optional<TLangFont> TQtLangComponent::Font() const {
    auto* W = qobject_cast<QWidget*>(Object_);
    if (!W) return std::nullopt;
    // Only widgets have fonts; actions, menus' actions and storage objects give none.
    return TLangFont{S(W->font().family()), W->font().pointSize()};
}

void TQtLangComponent::SetFont(const TLangFont& Font) {
    auto* W = qobject_cast<QWidget*>(Object_);
    if (!W) return;
    // Starting from the widget's current font keeps its style and weight. Children without their
    // own font inherit the new one through Qt's font propagation.
    QFont F = W->font();
    F.setFamily(Q(Font.Name));
    // A size of 0 or less keeps the current point size, while the family is always replaced.
    if (Font.Size > 0) F.setPointSize(Font.Size);
    W->setFont(F);
}

std::unique_ptr<ILangComponent> TQtLangTree::Root() const {
    // When the given Root_ has been deleted, the QPointer is null and the walk falls back to the
    // application's forms.
    if (Root_) return std::make_unique<TQtLangComponent>(Root_);
    return std::make_unique<TQtAppRoot>();
}

std::unique_ptr<ILangComponent> TQtLangPartTree::Root() const {
    if (!Part_) return nullptr;
    // A form is its own root, so its components are named under the form's name alone.
    if (TQtLangComponent::IsForm(Part_)) return std::make_unique<TQtLangComponent>(Part_);
    // The dotted name of the part's owners: its form and every owner between them.
    std::vector<QString> Owners;
    // Walks up the parents, keeping only owners and stopping at the first form. Example: part P in
    // an unnamed widget inside owner panel Pn inside form Frm_Main gives [Pn, Frm_Main], which the
    // reverse loop joins as "Frm_Main.Pn".
    for (QObject* P = Part_->parent(); P; P = P->parent()) {
        if (!TQtLangComponent::IsOwner(P)) continue;
        Owners.push_back(P->objectName());
        if (TQtLangComponent::IsForm(P)) break;
    }
    std::string Name;
    for (auto It = Owners.rbegin(); It != Owners.rend(); ++It) {
        if (It->isEmpty()) return nullptr;  // an unnamed owner: its components have no dotted names
        Name += (Name.empty() ? "" : ".") + S(*It);
    }
    // A part with no owner above it, or a part already detached, gives no tree.
    if (Name.empty()) return nullptr;
    return std::make_unique<TQtPartRoot>(Name, Part_);
}

std::optional<TLangFont> TQtLangPartTree::MainFont() const {
    // A null or deleted MainForm_ falls back to the application font.
    return MainFontOf(MainForm_);
}

std::optional<TLangFont> TQtLangTree::MainFont() const {
    return MainFontOf(MainForm_);
}

}  // namespace orv
