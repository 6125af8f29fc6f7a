// A cursor that walks and edits one object data list (a chain of OdResBuf): it indexes the groups
// by subclass and group code, finds or inserts the group a group-code path names, and reads and writes its value.
#pragma once

#include <ResBuf.h>

#include <QHash>
#include <QString>
#include <QVector>

struct ResBufCursor
{
    explicit ResBufCursor(const OdResBufPtr &list = OdResBufPtr()) : head(list) {}

    // Index keys: "Class" (the subclass marker), "Class:" (the last group of
    // the class's section), "Class:code" (the first group of that code in the
    // section), "Class:CONTEXT_DATA" and "Class:CONTEXT_DATA:code" (inside the
    // section's context-data block). Built once, in one pass.
    void buildIndex();
    // Works in the section of `className` from now on, standing on its last
    // group; false (no class) when the list has no such section.
    bool setClass(const QString &className);
    // Takes the next token off the front of `path` ("[", "]", "*", "+", "?" or
    // a code); a code with a class prefix ("Circle:10") gives its class, with
    // "AcDb" put in front when it has none, in `className`.
    QString nextToken(QString &path, QString &className);
    // Makes the group that `grCodePath` names current, inserting missing
    // groups when `insert` is set; with `selectedCode`, a list of alternatives
    // at the end of the path keeps only that alternative.
    bool findOrInsert(const QString &grCodePath, bool insert, const QString &selectedCode);
    // Makes the group of `code` current: the one right after the current group
    // (nextOnly), or the first up to the next subclass marker; inserts it right
    // after the current group when missing and `insert` is set.
    bool seekGroup(const QString &code, bool insert, bool nextOnly);
    // Unlinks the group of `code` found as seekGroup finds it; the current
    // group stays. `previous`, when given, receives the group before it.
    bool removeGroup(const QString &code, bool nextOnly, OdResBufPtr *previous = nullptr);
    // Writes the text into the current group by the type of its code; false
    // when the text is not a value of that type (nothing changes then).
    bool setValue(const QString &text);
    // The current group's value as text; empty without a current group.
    QString valueText() const;

    OdResBufPtr head;
    OdResBufPtr current;
    QString className;
    QHash<QString, OdResBufPtr> index;

private:
    struct Token;
    bool parse(const QString &path, QVector<Token> &tokens);
    bool match(const QVector<Token> &tokens, int &pos, bool insert, const QString &selectedCode, int depth);
    bool matchList(const QVector<Token> &tokens, int &pos, bool insert, const QString &selectedCode, int depth);
    bool findOne(const QString &tokenClass, const QString &code, bool insert);
    OdResBufPtr searchForward(const OdResBufPtr &from, const QString &code, bool nextOnly,
                              OdResBufPtr *previous = nullptr) const;
    OdResBufPtr insertAfter(const OdResBufPtr &position, const QString &code);
    OdDbDatabase *database() const;
};

// The numeric group code of a code text ("62", "CONTEXT_DATA:40" gives 40); -1
// when the text is not a decimal code from 0 to 1071.
int resBufCodeOf(const QString &code);
