/*
 * Empty definitions: calling these three functions has no effect.
 */
#include "render/GraphicsTwoSeam.h"

void Bitmap::CreatePendingTextures() {}
void Bitmap::DeleteQueuedTextures() {}
void ModelUpdateBuffer(Model&) {}
