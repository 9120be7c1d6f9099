// The main window: the layout TFORM1 (TForm1.ui) and the commands behind it.
#pragma once

#include <QObject>

#include "commands/FormCommands.h"
#include "commands/FormControls.h"
#include "shell/TForm.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace corvuna {

class TImage;
class TMemo;

class TForm1 : public TForm, public FormControls {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The controls, as the layout creates them.
  TMemo* Memo1 = nullptr;
  TMemo* Memo2 = nullptr;
  QAbstractButton* btnEncode = nullptr;
  QAbstractButton* btnDecode = nullptr;
  QAbstractButton* Button2 = nullptr;
  QAbstractButton* Button3 = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TImage* Image1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;

 public slots:
  // Bound by name from the layout; Sender is the control, or null.
  void FormCreate(QObject* Sender);
  void btnEncodeClick(QObject* Sender);
  void btnDecodeClick(QObject* Sender);
  // "Home" and "Email": hand the maker's links to the desktop.
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void RadioButton2Change(QObject* Sender);
  void RadioButton1Change(QObject* Sender);

 protected:
  void BindControls() override;
  void FailureShown(const std::exception_ptr& failure) override;

 private:
  std::vector<TextRun> InputRuns() override;
  void PrependToInput(std::u16string_view text) override;
  void ClearInput() override;
  void AddInputLine(std::u16string_view line) override;
  void ReplaceOutputText(CompactText text) override;
  void SelectInput(std::size_t from, std::size_t to) override;
  bool IsStringSelected() const override;
  bool IsUrlSelected() const override;
  void ShowMessage(std::u16string_view text) override;
  void SetCaption(std::u16string_view text) override;

  FormCommands commands_{*this};
};

// The main window, once the application has created it.
extern TForm1* Form1;

}  // namespace corvuna
