/*
 * A modal dialog that gets an input's duration, either typed into a minutes-and-seconds field or
 * measured on the window's thread with progress shown. Execute binds the input for the dialog's
 * lifetime, Bt_AutomaticClick swaps in its own progress handler around MeasureProgress, and Busy_
 * redirects Cancel, Escape and the close button into aborting the measurement instead of closing.
 */
#include "ui/dialogs/F_Movieduration.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "engine/base/U_Round.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/inputs/U_av_inputs.h"
#include "ui/dialogs/U_DialogButtons.h"
#include "ui/widgets/U_MinSecSpinEdit.h"
#include "ui/widgets/U_CaptionRoom.h"

namespace orv {

namespace {
constexpr std::int64_t MicrosPerSecond = 1'000'000;
// Progress is shown in permille.
constexpr int ProgressMax = 1000;
}  // namespace

TFrm_MovieDuration::TFrm_MovieDuration(QWidget* Parent) : QDialog(Parent) {
    setObjectName("Frm_MovieDuration");
    setWindowTitle("Determine movie duration");

    Lb_TimeEditLabel = new QLabel("The duration of this movie is required but can't be determined", this);
    Lb_TimeEditLabel->setObjectName("Lb_TimeEditLabel");
    Lb_Movie_Name = new QLabel(this);
    Lb_Movie_Name->setObjectName("Lb_Movie_Name");
    Lb_Movie_Name->setTextFormat(Qt::PlainText);
    TBXLabel1 = new QLabel(
        "Enter the correct duration or click the \"Automatic\" button (automatic may requires several minutes)", this);
    TBXLabel1->setObjectName("TBXLabel1");
    TBXLabel1->setWordWrap(true);
    sp_duration = new TMinSecSpinEdit(this);
    sp_duration->setObjectName("sp_duration");
    sp_duration->setSingleStep(15);
    Lb_minutes1 = new QLabel("M:S", this);
    Lb_minutes1->setObjectName("Lb_minutes1");
    Pb = new QProgressBar(this);
    Pb->setObjectName("Pb");
    Pb->setRange(0, ProgressMax);
    Pb->setTextVisible(false);
    Pb->setVisible(false);
    Bt_Ok = MakeOkButton(*this);
    Bt_Automatic = new QPushButton("Automatic", this);
    Bt_Automatic->setObjectName("Bt_Automatic");
    // Not auto-default, so focusing these buttons does not make them the dialog's default; the
    // same holds for Cancel below.
    Bt_Automatic->setAutoDefault(false);
    BtCancel = new QPushButton("Cancel", this);
    BtCancel->setObjectName("BtCancel");
    BtCancel->setAutoDefault(false);
    connect(Bt_Automatic, &QPushButton::clicked, this, &TFrm_MovieDuration::Bt_AutomaticClick);
    connect(BtCancel, &QPushButton::clicked, this, &TFrm_MovieDuration::BtCancelClick);

    auto* Field = new QHBoxLayout;
    Field->addWidget(sp_duration, 1);
    Field->addWidget(Lb_minutes1);
    auto* Buttons = RightAlignedRow({Bt_Ok, Bt_Automatic, BtCancel});
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(Lb_TimeEditLabel);
    Main->addWidget(Lb_Movie_Name);
    Main->addWidget(TBXLabel1);
    Main->addLayout(Field);
    Main->addWidget(Pb);
    Main->addLayout(Buttons);
    // The dialog resizes itself when the progress bar is shown or hidden.
    Main->setSizeConstraint(QLayout::SetFixedSize);
    KeepCaptionWhole(*this, *Main);
}

bool TFrm_MovieDuration::Execute(TAv_input_file& Input) {
    Input_ = &Input;
    // Each call starts from 0; only the first file's name is shown, and an input without files
    // shows an empty name.
    sp_duration->setValue(0);
    const std::string First = Input.Files.Count() > 0 ? Input.Files.GetItem(0).FileName : std::string();
    Lb_Movie_Name->setText(QString::fromStdString(UniExtractFileName(First)));
    sp_duration->setFocus();
    const bool Ok = exec() == QDialog::Accepted;
    // Half-even rounding, e.g. 90.6 s becomes 91 and is stored as 91,000,000 µs.
    if (Ok) Input.SetUserDuration(RoundHalfEven(sp_duration->value()) * MicrosPerSecond);
    // Cleared so a late Automatic or Cancel finds no input.
    Input_ = nullptr;
    return Ok;
}

void TFrm_MovieDuration::SetBusy(bool Flag) {
    Busy_ = Flag;
    // Cancel stays enabled, because during a measurement it is the way to abort.
    Bt_Ok->setEnabled(!Flag);
    Bt_Automatic->setEnabled(!Flag);
    Pb->setVisible(Flag);
}

void TFrm_MovieDuration::Bt_AutomaticClick() {
    if (Busy_ || !Input_) return;
    TAv_input_file& Input = *Input_;
    SetBusy(true);
    // Reset so the first progress call of this measurement updates the window.
    CallCounter_ = 0;
    // The handler is the dialog's only while it measures: the input may be measured again
    // elsewhere (another thread, after this dialog is gone).
    TInputProgressEvent Previous = std::exchange(
        Input.OnProgress, [this](TObject* Sender, std::int64_t Position, std::int64_t Total, std::int64_t Done) {
            MeasureProgress(Sender, Position, Total, Done);
        });
    Pb->setValue(0);
    // Blocks until the whole file is read; MeasureProgress runs inside this call.
    const std::int64_t D = Input.MeasureDuration();
    const bool Stopped = Input.Aborted;
    // The earlier handler is restored before anything else can run.
    Input.OnProgress = std::move(Previous);
    sp_duration->setValue(static_cast<double>(D) / static_cast<double>(MicrosPerSecond));
    SetBusy(false);
    // Nothing read and nothing stopped: the file could not be measured; the field stays
    // for a typed duration rather than closing with a duration of 0 as if measured.
    if (D <= 0 && !Stopped) return;
    accept();
}

void TFrm_MovieDuration::MeasureProgress(TObject*, std::int64_t Position, std::int64_t Total, std::int64_t Done) {
    if (CallCounter_ % 100 == 0) {
        const std::int64_t Permille =
            Total > 0 ? std::clamp<std::int64_t>(Position * ProgressMax / Total, 0, ProgressMax) : 0;
        Pb->setValue(static_cast<int>(Permille));
        // Integer division drops the fraction: 125,900,000 µs shows 125 s.
        sp_duration->setValue(static_cast<double>(Done / MicrosPerSecond));
        // This is where a Cancel click is handled mid-measurement; it lands in BtCancelClick and
        // calls Abort.
        QCoreApplication::processEvents();
    }
    ++CallCounter_;
}

void TFrm_MovieDuration::BtCancelClick() {
    // While measuring, Cancel only aborts; the dialog stays open until Bt_AutomaticClick returns
    // and accepts.
    if (Busy_) {
        if (Input_) Input_->Abort();
        return;
    }
    QDialog::reject();
}

// Escape calls reject, so it goes through the same busy check.
void TFrm_MovieDuration::reject() { BtCancelClick(); }

void TFrm_MovieDuration::closeEvent(QCloseEvent* Event) {
    if (Busy_) {
        Event->ignore();
        BtCancelClick();
        return;
    }
    QDialog::closeEvent(Event);
}

}  // namespace orv
