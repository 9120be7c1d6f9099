// The view's Unicode tables, made from the Unicode Character Database at
// build time, against Qt's own data: every character both know has the
// same bidirectional class, general category, mirror and kind of script,
// so that the box's cuts and runs agree with Qt's layouts of them.
#include <gtest/gtest.h>

#include <QChar>
#include <array>

#include "textview/Unicode.h"

namespace corvuna::textview {
namespace {

// Qt's enumerations in the order of the view's.
constexpr std::array<QChar::Direction, 23> kDirections = {
    QChar::DirL,   QChar::DirR,   QChar::DirAL,  QChar::DirEN,  QChar::DirES,  QChar::DirET,
    QChar::DirAN,  QChar::DirCS,  QChar::DirNSM, QChar::DirBN,  QChar::DirB,   QChar::DirS,
    QChar::DirWS,  QChar::DirON,  QChar::DirLRE, QChar::DirLRO, QChar::DirRLE, QChar::DirRLO,
    QChar::DirPDF, QChar::DirLRI, QChar::DirRLI, QChar::DirFSI, QChar::DirPDI};
constexpr std::array<QChar::Category, 30> kCategories = {
    QChar::Mark_NonSpacing,        QChar::Mark_SpacingCombining, QChar::Mark_Enclosing,
    QChar::Number_DecimalDigit,    QChar::Number_Letter,         QChar::Number_Other,
    QChar::Separator_Space,        QChar::Separator_Line,        QChar::Separator_Paragraph,
    QChar::Other_Control,          QChar::Other_Format,          QChar::Other_Surrogate,
    QChar::Other_PrivateUse,       QChar::Other_NotAssigned,     QChar::Letter_Uppercase,
    QChar::Letter_Lowercase,       QChar::Letter_Titlecase,      QChar::Letter_Modifier,
    QChar::Letter_Other,           QChar::Punctuation_Connector, QChar::Punctuation_Dash,
    QChar::Punctuation_Open,       QChar::Punctuation_Close,     QChar::Punctuation_InitialQuote,
    QChar::Punctuation_FinalQuote, QChar::Punctuation_Other,     QChar::Symbol_Math,
    QChar::Symbol_Currency,        QChar::Symbol_Modifier,       QChar::Symbol_Other};

TEST(UnicodeTables, AgreeWithQtOnEveryCharacterBothKnow) {
  int compared = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // A character new since Qt's data is Qt's unassigned one.
    if (QChar::unicodeVersion(c) == QChar::Unicode_Unassigned) continue;
    ++compared;
    ASSERT_EQ(kDirections[static_cast<std::size_t>(BidiClassOf(c))], QChar::direction(c))
        << std::hex << "U+" << static_cast<unsigned>(c);
    ASSERT_EQ(kCategories[static_cast<std::size_t>(CategoryOf(c))], QChar::category(c))
        << std::hex << "U+" << static_cast<unsigned>(c);
    ASSERT_EQ(MirroredOf(c), QChar::mirroredChar(c))
        << std::hex << "U+" << static_cast<unsigned>(c);
    const QChar::Script script = QChar::script(c);
    ASSERT_EQ(HasOwnScript(c), script != QChar::Script_Common &&
                                   script != QChar::Script_Inherited &&
                                   script != QChar::Script_Unknown)
        << std::hex << "U+" << static_cast<unsigned>(c);
  }
  EXPECT_GT(compared, 140000) << "Qt knows fewer characters than Unicode 14 has";
}

}  // namespace
}  // namespace corvuna::textview
