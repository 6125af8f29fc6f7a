// OdqServices: the undo store of each drawing database.
#include "OdqServices.h"
#include "ExUndoController.h"

OdDbUndoControllerPtr OdqServices::newUndoController()
{
    return OdRxObjectImpl<ExUndoController>::createObject();
}
