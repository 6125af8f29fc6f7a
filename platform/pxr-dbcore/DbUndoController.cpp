/*
 * Defines the run-time class records of the abstract iterator, undo record and undo store types.
 */
#include "DbUndoController.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdRxIterator, OdRxObject, L"OdRxIterator")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbUndoControllerRecord, OdRxObject, L"OdDbUndoControllerRecord")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbUndoController, OdRxObject, L"OdDbUndoController")
