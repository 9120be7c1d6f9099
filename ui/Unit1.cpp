/*
 * Joins the Qt main window to its commands in both directions. Slots called for the layout's
 * controls pass on to commands_, mostly through Guard, and the commands read and change the window
 * through the FormControls overrides at the end. BindControls looks up the control pointers by
 * name, and the methods that use them do not test for null, so it has to run before any of them.
 */
#include "ui/Unit1.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "commands/Links.h"
#include "controls/TImage.h"
#include "platform/QtText.h"
#include "platform/TMisc.h"
#include "shell/MessageDialog.h"
#include "textbox/TMemo.h"

namespace corvuna {

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent) {}

void TForm1::BindControls() {
  Memo1 = FindControl<TMemo>("Memo1");
  Memo2 = FindControl<TMemo>("Memo2");
  btnEncode = FindControl<QAbstractButton>("btnEncode");
  btnDecode = FindControl<QAbstractButton>("btnDecode");
  Button2 = FindControl<QAbstractButton>("Button2");
  Button3 = FindControl<QAbstractButton>("Button3");
  Panel1 = FindControl<QWidget>("Panel1");
  Label1 = FindControl<QLabel>("Label1");
  Label2 = FindControl<QLabel>("Label2");
  Image1 = FindControl<TImage>("Image1");
  GroupBox1 = FindControl<QGroupBox>("GroupBox1");
  RadioButton1 = FindControl<QRadioButton>("RadioButton1");
  RadioButton2 = FindControl<QRadioButton>("RadioButton2");
  // What the input box cannot do (a file that is not text) is said once
  // the drop that asked for it is over.
  connect(
      Memo1, &TMemo::Refused, this, [](const QString& reason) { corvuna::ShowMessage(reason); },
      Qt::QueuedConnection);
}

// Rethrows the stored failure so that the catch clauses can sort it by type. Only a conversion
// error carries a place in the input to point at. The pointer must hold an exception, since
// rethrowing a null one is undefined.
void TForm1::FailureShown(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EConvertError& error) {
    commands_.DecodeErrorShown(error);
  } catch (...) {
    // Other failures point at nothing in the window.
  }
}

void TForm1::FormCreate(QObject*) {
  // The undo history is cleared after the command, which may itself put the URL prefix into the
  // input. In the other order that line could be left for undo to take away.
  Guard([this] {
    commands_.FormCreate();
    // A new window has nothing to undo.
    Memo1->ClearUndo();
  });
}

void TForm1::btnEncodeClick(QObject*) {
  Guard([this] { commands_.btnEncodeClick(); });
}

void TForm1::btnDecodeClick(QObject*) {
  Guard([this] { commands_.btnDecodeClick(); });
}

void TForm1::Button2Click(QObject*) { TMisc::Open(kHomeUrl); }

void TForm1::Button3Click(QObject*) { TMisc::Open(kFeedbackLink); }

void TForm1::RadioButton2Change(QObject*) {
  Guard([this] { commands_.RadioButton2Change(); });
}

void TForm1::RadioButton1Change(QObject*) {
  Guard([this] { commands_.RadioButton1Change(); });
}

std::vector<TextRun> TForm1::InputRuns() { return Memo1->Runs(); }

void TForm1::PrependToInput(std::u16string_view text) { Memo1->InsertAt(0, text); }

void TForm1::ClearInput() { Memo1->Clear(); }

void TForm1::AddInputLine(std::u16string_view line) { Memo1->AddLine(line); }

void TForm1::ReplaceOutputText(CompactText text) { Memo2->SetCompactText(std::move(text)); }

void TForm1::SelectInput(std::size_t from, std::size_t to) {
  const auto start = static_cast<TMemo::Position>(from);
  const auto end = static_cast<TMemo::Position>(to);
  Memo1->setFocus(Qt::OtherFocusReason);
  Memo1->Select(start, end);
  // The end is brought into view first and the start last, so when the range is too long for the
  // box it is the start that stays visible.
  Memo1->EnsureVisible(end);
  Memo1->EnsureVisible(start);
}

bool TForm1::IsStringSelected() const { return RadioButton1->isChecked(); }

bool TForm1::IsUrlSelected() const { return RadioButton2->isChecked(); }

void TForm1::ShowMessage(std::u16string_view text) { corvuna::ShowMessage(ToQString(text)); }

void TForm1::SetCaption(std::u16string_view text) { setWindowTitle(ToQString(text)); }

}  // namespace corvuna
