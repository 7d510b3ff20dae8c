/*
 * A framed list of the language files with their flags that hooks into a language component's
 * after-switch callback. SetLanguageList chains a TSwitchForwarder in front of the earlier
 * handler, through a shared TLink. Unbind removes it, or, if another handler was chained on top,
 * leaves it only passing switches on. Clicking a row sets the component's language and then calls
 * OnClick.
 */
#include "ui/dialogs/Lang_langChoice.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <string>

#include "components/C_LangPack.h"

namespace orv {

namespace {

// Row height, which leaves room for the 28-pixel flag place with a margin.
constexpr int ItemHeight = 32;

// Each language with its flag: a light frame around the flag's place, the flag at 4 pixels
// from the left, the name after it.
class TLanguageItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the control, so Qt deletes it with the control.
    TLanguageItemDelegate(TLanguageChoice* Owner) : QStyledItemDelegate(Owner), Owner_(Owner) {}

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), ItemHeight};
    }

    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const QRect R = Option.rect;
        const bool Selected = (Option.state & QStyle::State_Selected) != 0;
        P->fillRect(R, Selected ? Option.palette.highlight() : Option.palette.base());
        QPixmap Flag;
        // The flag is loaded from the language list on every paint; without a list, or with no
        // flag data, only the name is drawn.
        if (const TLangList* L = Owner_->LanguageList()) {
            std::string Bytes;
            if (L->LoadLanguageFlag(L->GetLanguageCode(Index.row()), Bytes) && !Bytes.empty())
                Flag.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<uint>(Bytes.size()));
        }
        // Centres a 28-pixel place: with top 0 and bottom 31 this gives (0 + 31 + 1 - 28) / 2 = 2.
        const int FlagTop = (R.top() + R.bottom() + 1 - 28) / 2;
        const int FlagW = Flag.isNull() ? 0 : Flag.width();
        if (!Flag.isNull()) {
            P->setPen(QColor(0xFF, 0xFB, 0xF0));
            // A frame one pixel outside the flag on each side.
            P->drawRect(R.left() + 3, FlagTop - 1, Flag.width() + 1, Flag.height() + 1);
            P->drawPixmap(R.left() + 4, FlagTop, Flag);
        }
        P->setPen(Selected ? Option.palette.highlightedText().color() : Option.palette.text().color());
        // The name starts 12 pixels after the flag, or 12 pixels from the left when there is no
        // flag.
        const QRect TextRect(R.left() + FlagW + 12, R.top(), R.width() - FlagW - 12, R.height());
        P->drawText(TextRect, Qt::AlignLeft | Qt::AlignVCenter, Index.data().toString());
    }

private:
    TLanguageChoice* Owner_;
};

// The handler the list installs in the component.
struct TSwitchForwarder {
    // Shared with the control, so the control can detach itself without removing the handler.
    std::shared_ptr<TLanguageChoice::TLink> Link;
    void operator()(TLangList& Sender) const;
};

void TSwitchForwarder::operator()(TLangList& Sender) const {
    const std::shared_ptr<TLanguageChoice::TLink> Keep = Link;  // the handler may be replaced meanwhile
    // Once the control has detached, the forwarder only calls the handler that was installed
    // before it.
    if (Keep->Owner)
        Keep->Owner->AfterLanguageSwitchHandler(Sender);
    else if (Keep->Previous)
        Keep->Previous(Sender);
}
}  // namespace

TLanguageChoice::TLanguageChoice(QWidget* Parent) : QFrame(Parent) {
    setObjectName("LanguageChoice");
    // The inner controls show data (language names), never translated texts: they stay
    // unnamed, so language files do not reach them.
    setProperty("orvOwner", true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(121, 100);

    lb_caption = new QLabel(this);
    lb_caption->setFixedHeight(16);
    bv_line = new QFrame(this);
    bv_line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bv_line->setFixedHeight(2);
    lb_languages = new QListWidget(this);
    lb_languages->setFrameShape(QFrame::NoFrame);
    lb_languages->setUniformItemSizes(true);
    lb_languages->setItemDelegate(new TLanguageItemDelegate(this));
    lb_languages->setFocusPolicy(Qt::StrongFocus);

    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(1, 0, 1, 1);
    L->setSpacing(2);
    L->addWidget(lb_caption);
    L->addWidget(bv_line);
    L->addWidget(lb_languages, 1);

    connect(lb_languages, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { ItemClick(lb_languages->row(Item)); });
}

// Detaches first, so the component never calls into a deleted control.
TLanguageChoice::~TLanguageChoice() { Unbind(); }

void TLanguageChoice::Unbind() {
    if (!List_) return;
    const TSwitchForwarder* Ours = List_->AfterLanguageSwitch.target<TSwitchForwarder>();
    // Ours is still the installed handler only when it is a TSwitchForwarder holding this same
    // link; then the earlier handler is put back.
    if (Ours && Ours->Link == Link_) {
        List_->AfterLanguageSwitch = std::move(Link_->Previous);
    } else {
        // Another handler was installed after ours and may still call it: ours now only
        // passes switches on.
        Link_->Owner = nullptr;
    }
    Link_.reset();
    List_ = nullptr;
}

void TLanguageChoice::SetLanguageList(TLangList* List) {
    Unbind();
    lb_languages->clear();
    if (!List) return;
    List_ = List;
    List->ScanLanguageFiles();
    for (const TLanguageEntry& E : List->Languages()) lb_languages->addItem(QString::fromStdString(E.Text));
    Link_ = std::make_shared<TLink>();
    Link_->Owner = this;
    // The earlier handler is kept, so the control adds to the chain instead of replacing it.
    Link_->Previous = List->AfterLanguageSwitch;
    List->AfterLanguageSwitch = TSwitchForwarder{Link_};
    // A language index outside the rows selects nothing.
    if (List->LanguageIndex() >= 0 && List->LanguageIndex() < lb_languages->count())
        lb_languages->setCurrentRow(List->LanguageIndex());
    const std::string Name = List->GetLanguageName();
    if (!Name.empty()) lb_caption->setText(QString::fromStdString("  " + Name));
}

void TLanguageChoice::AfterLanguageSwitchHandler(TLangList& Sender) {
    // A local copy keeps the link alive while the earlier handler runs.
    const std::shared_ptr<TLink> Link = Link_;
    lb_languages->setCurrentRow(Sender.LanguageIndex());
    if (Link && Link->Previous) Link->Previous(Sender);
    lb_caption->setText(QString::fromStdString("  " + Sender.GetLanguageName()));
}

void TLanguageChoice::ItemClick(int Index) {
    if (!List_ || Index < 0 || Index >= lb_languages->count()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<TLanguageChoice> Self(this);
    // Lets the wait cursor appear; events handled here may delete or unbind the control, which is
    // checked next.
    QApplication::processEvents();
    if (!Self || !List_) {
        QApplication::restoreOverrideCursor();
        return;
    }
    List_->SetLanguageIndex(Index);
    lb_caption->setText(QString::fromStdString(List_->GetLanguageName()));
    QApplication::restoreOverrideCursor();
    // Called after the cursor is restored, and only when the switch went ahead.
    if (OnClick) OnClick();
}

}  // namespace orv
