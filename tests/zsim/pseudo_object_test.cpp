// Values as a debugger sees them: the fields of their pseudo-classes and what those fields hold.
#include <gtest/gtest.h>

#include <map>

#include "language/value_text.h"
#include "tests/zsim/zsim_test_support.h"
#include "tools/zsim/pseudo_object.h"

namespace zsim::test {
namespace {

// Stands in for the model's files, so that a BFILE can be described without loading a model.
class Files : public FileStore {
  public:
    const std::string* FindFile(const std::string& path) const override {
        auto found = m_files.find(path);
        // The pointer leads into the map and holds while this object lives and the entry stays.
        // Null means there is no such file, and the path must match in case too.
        return found == m_files.end() ? nullptr : &found->second;
    }
    std::map<std::string, std::string> m_files{{"DOCS/terms.txt", "Pay in 30 days."}};
};

std::string Names(Kind kind) {
    std::string names;
    // Joined in the order given, so the expectations below fix the order of the fields as well as
    // their names and types.
    for (const PseudoFieldInfo& field : PseudoClassFields(kind))
        names += std::string(names.empty() ? "" : " ") + field.name + ":" + field.signature;
    return names;
}

TEST(PseudoClasses, CarryTheValueTheNullFlagAndTheKindsAttributes) {
    const std::string common = "_value:Ljava/lang/String; _canBeNull:Z";
    EXPECT_EQ(Names(Kind::Date), common);
    EXPECT_EQ(Names(Kind::Boolean), common);
    EXPECT_EQ(Names(Kind::Number), common + " _precision:I _scale:I");
    EXPECT_EQ(Names(Kind::KivInteger), common + " _minValue:I _maxValue:I");
    EXPECT_EQ(Names(Kind::Float), common + " _binaryPrecision:I");
    EXPECT_EQ(Names(Kind::Char), common + " _length:I");
    EXPECT_EQ(Names(Kind::NChar), common + " _length:I");
    for (Kind kind : {Kind::VarChar2, Kind::NVarChar2, Kind::Long, Kind::LongRaw, Kind::MlsLabel, Kind::Raw,
                      Kind::URowId, Kind::RowId}) {
        EXPECT_EQ(Names(kind), common + " _maxLength:I") << InfoOf(kind).name;
    }
    for (Kind kind : {Kind::TimeStamp, Kind::TimeStampLtz, Kind::TimeStampTz}) {
        EXPECT_EQ(Names(kind), common + " _secondsPrecision:I") << InfoOf(kind).name;
    }
    EXPECT_EQ(Names(Kind::IntervalDs), common + " _daysPrecision:I _secondsPrecision:I");
    EXPECT_EQ(Names(Kind::IntervalYm), common + " _yearsPrecision:I");
    // A BFILE tells whether its file exists, where the other large objects tell whether they are
    // temporary and their chunk size.
    EXPECT_EQ(Names(Kind::BFile), common + " _isOpen:Z _length:J _exists:Z");
    for (Kind kind : {Kind::Blob, Kind::Clob, Kind::NClob}) {
        EXPECT_EQ(Names(kind), common + " _isOpen:Z _isTemp:Z _length:J _chunkSize:I") << InfoOf(kind).name;
    }
}

// "name=value" of each field, "_value" as its text or NULL.
std::string Described(const char* declaration, const Value& value) {
    // A named variable, so that the files outlive the loop over the fields.
    Files files;
    std::string out;
    for (const PseudoFieldValue& field : DescribeValue(Declared(declaration), value, files)) {
        out += std::string(out.empty() ? "" : " ") + field.name + "=";
        // Flags come out as 0 or 1, being numbers here.
        out += field.width == FieldWidth::Text ? field.text.value_or("NULL") : std::to_string(field.number);
    }
    return out;
}

Value Of(const char* declaration, const char* text) {
    const Conversion read = FromText(text, Declared(declaration));
    // Not an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(read.Ok()) << read.reason;
    return read.value;
}

TEST(PseudoObjects, ShowTheValueAndTheAttributesOfItsDeclaration) {
    EXPECT_EQ(Described("NUMBER(10, 2)", Of("NUMBER(10, 2)", "150.25")),
              "_value=150.25 _canBeNull=1 _precision=10 _scale=2");
    EXPECT_EQ(Described("NUMBER", Of("NUMBER", "7")), "_value=7 _canBeNull=1 _precision=0 _scale=0");
    // The null flag follows the declaration given to Described: the value itself was read without
    // the "!".
    EXPECT_EQ(Described("VARCHAR2(30)!", Of("VARCHAR2(30)", "Ada")), "_value=Ada _canBeNull=0 _maxLength=30");
    EXPECT_EQ(Described("KIV_INTEGER(0, 99)", Of("KIV_INTEGER(0, 99)", "3")),
              "_value=3 _canBeNull=1 _minValue=0 _maxValue=99");
    // The text is written out to the declared precisions: a sign, two digits of days and six of
    // fraction.
    EXPECT_EQ(Described("INTERVAL_DAY_TO_SECOND(2, 6)", Of("INTERVAL_DAY_TO_SECOND(2, 6)", "2 04:00:00")),
              "_value=+02 04:00:00.000000 _canBeNull=1 _daysPrecision=2 _secondsPrecision=6");
    EXPECT_EQ(Described("TIMESTAMP(3)", Value::Null(Kind::TimeStamp)),
              "_value=NULL _canBeNull=1 _secondsPrecision=3");
    // The value is padded to three characters, so two of the three spaces belong to it and the
    // last separates the fields.
    EXPECT_EQ(Described("CHAR(3)", Of("CHAR(3)", "a")), "_value=a   _canBeNull=1 _length=3");
}

TEST(PseudoObjects, ShowALargeObjectsState) {
    // Five characters in six bytes, as the accented letter takes two: the _length of 5 counts
    // characters.
    Value clob = Of("CLOB", "h\xc3\xa9llo");
    clob.lob.open = true;
    EXPECT_EQ(Described("CLOB", clob),
              "_value=h\xc3\xa9llo _canBeNull=1 _isOpen=1 _isTemp=1 _length=5 _chunkSize=8192");
    Value blob = Of("BLOB", "0a0b0c");
    // A large object read from text starts as temporary and closed, so each flag is changed once
    // to show that it is passed on.
    blob.lob.temporary = false;
    EXPECT_EQ(Described("BLOB", blob),
              "_value=0A0B0C _canBeNull=1 _isOpen=0 _isTemp=0 _length=3 _chunkSize=8192");
    // The length is that of the file's contents, "Pay in 30 days.", not of the path.
    EXPECT_EQ(Described("BFILE", Of("BFILE", "DOCS/terms.txt")),
              "_value=DOCS/terms.txt _canBeNull=1 _isOpen=0 _length=15 _exists=1");
    // A path without a file is still a value: it is shown, with length 0 and _exists 0.
    EXPECT_EQ(Described("BFILE", Of("BFILE", "DOCS/gone.txt")),
              "_value=DOCS/gone.txt _canBeNull=1 _isOpen=0 _length=0 _exists=0");
    // A null large object keeps its chunk size; its length and flags are 0.
    EXPECT_EQ(Described("NCLOB", Value::Null(Kind::NClob)),
              "_value=NULL _canBeNull=1 _isOpen=0 _isTemp=0 _length=0 _chunkSize=8192");
}

}  // namespace
}  // namespace zsim::test
