#include "CRText.h"

#include "CRFrame.h"
#include "CRPolyVector.h"
#include "GeometryOutline.h"
#include "KVAlgo.h"

#include <cmath>

namespace {

// An angle within the tolerance of 0 is 0; any other is brought into [0, 2 pi).
// fmod keeps this finite for huge angles; an angle that is not finite gives no
// direction at all and becomes 0.
double normalTextAngle(double angle)
{
    if (!std::isfinite(angle) || std::fabs(angle) <= KV_TOLERANCE)
        return 0.0;
    angle = std::fmod(angle, KV_2PI);
    if (angle < 0.0)
        angle += KV_2PI;
    if (angle >= KV_2PI)
        angle -= KV_2PI;
    return angle;
}

} // namespace

CRText::CRText()
{
    type = KV_RTEXT;
}

CRText::CRText(tagRPOINT basePoint, double textHeight, double textAngle, const char *content, tagRRECT textFrame)
    : base(basePoint), height(std::fabs(textHeight)), angle(normalTextAngle(textAngle)), text(content),
      frame(textFrame)
{
    type = KV_RTEXT;
}

CRText::~CRText() = default;

void CRText::UpdateBoundRect()
{
    GeometryOutline::storeBounds(*this, auxBlock);
}

void CRText::Transform(const CRTfm *tfm)
{
    if (!tfm)
        return;
    // Similarity transforms are kept exactly; the text is never mirrored or sheared.
    const double scale = KVTfmLengthScale(tfm);
    tagRPOINT direction{std::cos(angle), std::sin(angle)};
    KVTfmApplyVector(tfm, &direction);
    KVTfmApply(tfm, &base);
    height *= scale;
    frame = {frame.x1 * scale, frame.y1 * scale, frame.x2 * scale, frame.y2 * scale};
    angle = std::atan2(direction.y, direction.x);
    if (angle < 0.0)
        angle += KV_2PI;
}

int CRText::IsPointInside(const CRPoint *point) const
{
    return GeometryOutline::insideArea(*this, point);
}

int CRText::ExplodeToVectors(CRPolyVector *target) const
{
    // A text is not made of lines: it is handed on whole.
    return target ? target->Add(this) : 0;
}

int CRText::IsClosest() const
{
    return 0;
}

int CRText::SetAngle(double textAngle)
{
    angle = textAngle;
    return 1;
}

int CRText::SetBasePoint(const tagRPOINT *basePoint)
{
    if (!basePoint)
        return 0;
    base = *basePoint;
    return 1;
}

int CRText::SetFrameRect(const tagRRECT *textFrame)
{
    if (!textFrame)
        return 0;
    frame = *textFrame;
    return 1;
}

int CRText::SetHeight(double textHeight)
{
    if (!(std::fabs(textHeight) > KV_TOLERANCE))
        return 0;
    height = std::fabs(textHeight);
    return 1;
}

int CRText::SetText(const char *content)
{
    text = CXString(content);
    return 1;
}

int CRText::GetBoundFrame(CRFrame *target) const
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const CRPoint corner(base.x + frame.x1 * c - frame.y1 * s, base.y + frame.x1 * s + frame.y1 * c);
    const CRPoint opposite(base.x + frame.x2 * c - frame.y2 * s, base.y + frame.x2 * s + frame.y2 * c);
    return target->Set(&corner, &opposite, angle);
}
