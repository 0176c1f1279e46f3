#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TJsonValue;

// The message record: one JSON object with typed access to its members by name and a compact
// text form that is the wire and file format of every message.
class TJsonData
{
public:
    TJsonData();
    explicit TJsonData(const std::string &AText);
    TJsonData(const TJsonData &ASource);
    TJsonData(TJsonData &&ASource) noexcept;
    TJsonData &operator=(const TJsonData &ASource);
    TJsonData &operator=(TJsonData &&ASource) noexcept;
    ~TJsonData();

    // "" when the record holds no object; see the writer in JsonData.cpp for the escaping rule.
    std::string Text() const;
    // Standard JSON that reads back to exactly these values, backslashes included: for a page,
    // which reads it as a script's object.
    std::string ExactText() const;
    // Text that does not parse to a JSON object leaves the record without an object.
    void SetText(const std::string &AText);
    bool HasObject() const;

    int Count() const;
    // "" when AIndex lies outside 0 .. Count()-1.
    std::string Names(int AIndex) const;

    // Never throws: a failure is logged as "TJsonData.GetValues - ..." and answers "".
    std::string Values(const std::string &AName) const;
    void SetValues(const std::string &AName, const std::string &AValue);
    // The same as SetValues for each pair in turn, in time linear in the pairs and members.
    void SetValues(const std::vector<std::pair<std::string, std::string>> &AValues);

    // The numeric getters answer 0 / false for a missing member and throw std::invalid_argument
    // when the member's text is not a number of the required form.
    int Integers(const std::string &AName) const;
    void SetIntegers(const std::string &AName, int AValue);
    std::int64_t Int64s(const std::string &AName) const;
    void SetInt64s(const std::string &AName, std::int64_t AValue);
    double Doubles(const std::string &AName) const;
    // Throws std::invalid_argument for NaN and infinities, which have no JSON text.
    void SetDoubles(const std::string &AName, double AValue);
    // True exactly when the member's text is the integer 1.
    bool Booleans(const std::string &AName) const;
    void SetBooleans(const std::string &AName, bool AValue);

    // A new record holding a copy of the member's object value; an empty record when the member
    // is missing or not an object.
    std::unique_ptr<TJsonData> GetJsonData(const std::string &AName) const;
    std::unique_ptr<TJsonData> GetJsonData(int AIndex) const;
    std::string GetJsonText(const std::string &AName) const;
    std::string GetJsonText(int AIndex) const;
    // Replaces the member by the parsed JSON value of AText; text that does not parse only removes it.
    void SetJsonData(const std::string &AName, const std::string &AText);

    // Removes the first member named as the one at AIndex; no effect out of range.
    void Delete(int AIndex);
    void Delete(const std::string &AName);

    // Reads UTF-8 (with or without BOM) or UTF-16 with BOM; a missing file leaves no object.
    void LoadFromFile(const std::string &AFileName);
    // Writes Text as UTF-8, every line ended by CR LF; throws std::runtime_error when it cannot write.
    void SaveToFile(const std::string &AFileName) const;

private:
    void SetMember(const std::string &AName, TJsonValue AValue);
    const TJsonValue *Find(const std::string &AName) const;
    std::string NumberText(const std::string &AName, const char *AKind) const;

    std::unique_ptr<TJsonValue> FJSONObject;
};

// The Text of a record filled by CommandToJsonData.
std::string CommandToJsonText(const std::string &ACommand);
// Fills the record from "name=value" pieces separated by "/"; a backslash in a value stands for "/".
void CommandToJsonData(const std::string &ACommand, TJsonData &AJsonData);
