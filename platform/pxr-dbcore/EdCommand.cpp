/*
 * Gives the editor's command classes their base behaviour and keeps the global command stack.
 * Commands live in a mutex-guarded list of slots, each with the library found to have added it.
 * addCommand appends, and lookups search newest first. Every removal moves the commands out under
 * the lock, so their references are dropped or handed on only after the lock is released.
 * getKeyword splits a keyword list and matches the answer from getString(), which by default
 * cancels.
 */
#include "EdCommand.h"
#include "RxRegistrations.h"

#include <mutex>
#include <vector>

OD_RX_DEFINE_MEMBERS(OdEdUserIO, OdRxObject, L"OdEdUserIO")
OD_RX_DEFINE_MEMBERS(OdEdCommandContext, OdRxObject, L"OdEdCommandContext")
OD_RX_DEFINE_MEMBERS(OdEdCommand, OdRxObject, L"OdEdCommand")
OD_RX_DEFINE_MEMBERS(OdEdCommandStack, OdRxObject, L"OdEdCommandStack")

OdString OdEdUserIO::getString(const OdString &, int, const OdString &)
{
    // With no input source the base class asks nothing and cancels, so getKeyword() on a bare
    // OdEdUserIO cancels too.
    throw OdEdCancel();
}

void OdEdUserIO::putString(const OdString &)
{
}

int OdEdUserIO::getKeyword(const OdString &prompt, const OdString &keywords, int defaultIndex, int options, OdRxObject *)
{
    OdArray<OdString> words;
    {
        OdString word;
        // Runs one past the end with a sentinel blank so that the last word is stored. Repeated
        // blanks add no empty words, so "Yes  No" gives just Yes and No.
        for (int i = 0; i <= keywords.getLength(); ++i) {
            const OdChar c = i < keywords.getLength() ? keywords[i] : L' ';
            if (c == L' ') {
                if (!word.isEmpty())
                    words.append(word);
                word.empty();
            } else {
                word += c;
            }
        }
    }
    OdString answer = getString(prompt, options);
    answer.trimLeft().trimRight();
    // Empty input with a negative defaultIndex falls through, matches no word and raises
    // eInvalidInput.
    if (answer.isEmpty() && defaultIndex >= 0)
        return defaultIndex;
    int match = -1;
    for (int i = 0; i < words.size(); ++i) {
        if (words[i].iCompare(answer) == 0)
            return i;
        OdString start = words[i].left(answer.getLength());
        // A prefix counts only for non-empty input. With keywords "Yes No Nope", the answer "y"
        // gives 0 and "no" gives 1 by exact match. The answer "n" starts both No and Nope, so it
        // raises eInvalidInput.
        if (!answer.isEmpty() && start.iCompare(answer) == 0) {
            if (match >= 0)
                throw OdError(eInvalidInput);
            match = i;
        }
    }
    if (match < 0)
        throw OdError(eInvalidInput);
    return match;
}

OdEdUserIO *OdEdCommandContext::userIO()
{
    return nullptr;
}

OdRxObject *OdEdCommandContext::baseDatabase()
{
    return nullptr;
}

const OdString OdEdCommand::groupName() const { return OdString(); }
const OdString OdEdCommand::globalName() const { return OdString(); }
void OdEdCommand::execute(OdEdCommandContext *) {}

struct OdEdCommandStack::Private
{
    struct Slot
    {
        OdEdCommandPtr command;
        const void *owner; // the library that added it
    };

    // Moves the commands `matches` accepts out of the stack into `removed`.
    template <class Match>
    void take(Match matches, std::vector<OdEdCommandPtr> &removed)
    {
        // Erases while walking and takes the next position from erase(), so no element is skipped.
        for (auto it = commands.begin(); it != commands.end();) {
            if (matches(*it)) {
                removed.push_back(std::move(it->command));
                it = commands.erase(it);
            } else {
                ++it;
            }
        }
    }

    mutable std::mutex mutex;
    std::vector<Slot> commands;
};

OdEdCommandStack::OdEdCommandStack()
    : d(new Private)
{
}

OdEdCommandStack::~OdEdCommandStack() = default;

OD_NOINLINE void OdEdCommandStack::addCommand(OdEdCommand *command)
{
    if (!command)
        throw OdError(eNullObjectPointer);
    // OD_NOINLINE keeps this a real call, so the return address lies in the caller's code, which
    // ownerFor() maps to the adding library. The owner is worked out before the lock is taken.
    const void *owner = OdRxRegistrations::ownerFor(__builtin_return_address(0));
    std::lock_guard<std::mutex> lock(d->mutex);
    // A duplicate is a command whose group and global names both match without case. The same
    // global name in another group is allowed.
    for (const Private::Slot &c : d->commands)
        if (c.command->groupName().iCompare(command->groupName()) == 0
            && c.command->globalName().iCompare(command->globalName()) == 0)
            throw OdError(eAlreadyActive);
    d->commands.push_back(Private::Slot{OdEdCommandPtr(command), owner});
}

OdEdCommandPtr OdEdCommandStack::lookupCmd(const OdString &globalName, const OdString &groupName) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The command added last wins when several groups define the name.
    for (auto it = d->commands.rbegin(); it != d->commands.rend(); ++it) {
        const OdEdCommandPtr &c = it->command;
        if (c->globalName().iCompare(globalName) != 0)
            continue;
        // An empty group name matches commands of any group.
        if (!groupName.isEmpty() && c->groupName().iCompare(groupName) != 0)
            continue;
        return c;
    }
    return OdEdCommandPtr();
}

void OdEdCommandStack::removeCmd(const OdString &groupName, const OdString &globalName)
{
    // Released after the lock: a command's destructor may use the stack.
    std::vector<OdEdCommandPtr> removed;
    std::lock_guard<std::mutex> lock(d->mutex);
    // Removes only commands whose group and global names both match without case.
    d->take([&](const Private::Slot &s) {
        return s.command->groupName().iCompare(groupName) == 0 && s.command->globalName().iCompare(globalName) == 0;
    }, removed);
}

void OdEdCommandStack::removeGroup(const OdString &groupName)
{
    // Declared before the lock, so the removed commands are released after the lock is, as in
    // removeCmd().
    std::vector<OdEdCommandPtr> removed;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->take([&](const Private::Slot &s) { return s.command->groupName().iCompare(groupName) == 0; }, removed);
}

OdArray<OdEdCommandPtr> OdEdCommandStack::commands() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The copy is made under the lock, so the caller may use it while other threads change the
    // stack.
    OdArray<OdEdCommandPtr> result;
    for (const Private::Slot &c : d->commands)
        result.append(c.command);
    return result;
}

void OdRxRegistrations::takeBackCommands(const void *library, std::vector<OdRxObjectPtr> &taken)
{
    OdEdCommandStack::Private &d = *odedRegCmds()->d;
    std::vector<OdEdCommandPtr> removed;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.take([&](const OdEdCommandStack::Private::Slot &s) {
            // A command is taken back when that library added it, or when libraryOf() reports that
            // its object comes from that library.
            return s.owner == library || libraryOf(s.command.get()) == library;
        }, removed);
    }
    // The commands are handed on only after the inner scope has released the lock.
    for (OdEdCommandPtr &command : removed)
        taken.emplace_back(command);
}

OdEdCommandStack *odedRegCmds()
{
    // Made on the first call; every caller gets this one stack.
    static OdStaticRxObject<OdEdCommandStack> stack;
    return &stack;
}
