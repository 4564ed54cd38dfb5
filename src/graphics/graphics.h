#pragma once
// The graphics foundation: the GPU object registry, checked GL calls, shaders,
// deferred deletion, screen rectangles and 2-D helpers, quad models, fonts and text,
// bitmaps, the view transform, ribbons and 3-D models.
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/FontInfo.h"
#include "graphics/GlCheck.h"
#include "graphics/GlDelete.h"
#include "graphics/GraphicsBase.h"
#include "graphics/HealthBarModel.h"
#include "graphics/Model.h"
#include "graphics/ModelBase.h"
#include "graphics/RenderText.h"
#include "graphics/RoundedRectangleShape.h"
#include "graphics/SFMLModel.h"
#include "graphics/SFMLModelShader.h"
#include "graphics/ScreenRect.h"
#include "graphics/Shader.h"
#include "graphics/ViewTransform.h"
#include "graphics/ZigZagModel.h"
