#include "entrytable.h"

bool EntryTable::append(const Entry &entry)
{
    if (isFull())
        return false;
    m_entries.append(entry);
    return true;
}

void EntryTable::remove(int index)
{
    m_entries.removeAt(index - 1);
}
