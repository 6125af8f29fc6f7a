// The editor's commands: command objects grouped by name on the global
// command stack, the context a command runs in and its user input/output.
#pragma once

#include "RxObject.h"

#include <memory>

// Prompts the user and prints command output.
class ODSDK_EXPORT OdEdUserIO : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdEdUserIO)
public:
    // Asks for a text; raises OdEdCancel when the user cancels.
    virtual OdString getString(const OdString &prompt, int options = 0, const OdString &defaultValue = OdString());
    // Prints one line of output.
    virtual void putString(const OdString &text);
    // Asks for one of the blank-separated `keywords`; answers its index.
    // Empty input answers `defaultIndex` when it is 0 or more; a word that is
    // no keyword nor the start of exactly one raises OdError eInvalidInput.
    virtual int getKeyword(const OdString &prompt, const OdString &keywords, int defaultIndex = -1,
                           int options = 0, OdRxObject *tracker = nullptr);
};
typedef OdSmartPtr<OdEdUserIO> OdEdUserIOPtr;

// What a running command sees: its user IO and the database it works on.
class ODSDK_EXPORT OdEdCommandContext : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdEdCommandContext)
public:
    virtual OdEdUserIO *userIO();
    // The database of the command; null without a drawing.
    virtual OdRxObject *baseDatabase();
};
typedef OdSmartPtr<OdEdCommandContext> OdEdCommandContextPtr;

class ODSDK_EXPORT OdEdCommand : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdEdCommand)
public:
    virtual const OdString groupName() const;
    virtual const OdString globalName() const;
    virtual const OdString localName() const { return globalName(); }
    virtual int flags() const { return 0; }
    virtual void execute(OdEdCommandContext *context);
};
typedef OdSmartPtr<OdEdCommand> OdEdCommandPtr;

// The global stack of commands, looked up by their global names.
class ODSDK_EXPORT OdEdCommandStack : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdEdCommandStack)
public:
    OdEdCommandStack();
    ~OdEdCommandStack() override;

    // Adds a command; raises OdError eAlreadyActive when a command of that
    // global name exists in the same group.
    void addCommand(OdEdCommand *command);
    // The command of that global name (case-insensitive), searching the named
    // group only when one is given; null when there is none.
    OdEdCommandPtr lookupCmd(const OdString &globalName, const OdString &groupName = OdString()) const;
    void removeCmd(const OdString &groupName, const OdString &globalName);
    void removeGroup(const OdString &groupName);
    // All commands, in the order they were added.
    OdArray<OdEdCommandPtr> commands() const;

private:
    friend class OdRxRegistrations;
    struct Private;
    std::unique_ptr<Private> d;
};

ODSDK_EXPORT OdEdCommandStack *odedRegCmds();
