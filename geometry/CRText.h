// A line of text as a geometry figure (kind 9): base point, height, angle, 8-bit text
// and the text's frame given as corners relative to the base point.
#pragma once

#include "CRVector.h"

#include "CXString.h"

class CRFrame;

class QD_GEOMETRY_EXPORT CRText : public CRVector
{
public:
    CRText();
    CRText(const CRText &) = default;
    CRText(CRText &&) = default;
    // The height is made positive; an angle within the tolerance of 0 becomes 0, any
    // other is brought into [0, 2 pi) (an angle that is not finite becomes 0); null text
    // is the empty text.
    CRText(tagRPOINT basePoint, double textHeight, double textAngle, const char *content, tagRRECT textFrame);
    CRText &operator=(const CRText &) = default;
    CRText &operator=(CRText &&) = default;
    ~CRText() override;

    CR_VECTOR_OVERRIDES

    CRPoint GetBasePoint() const { return base; }
    double GetHeight() const { return height; }
    double GetAngle() const { return angle; }
    // Owned by the text; valid until the text changes.
    const char *GetText() const { return text.c_str(); }

    // Stores the angle as it is.
    int SetAngle(double textAngle);
    // The pointer forms answer 0 for null and change nothing then.
    int SetBasePoint(const tagRPOINT *basePoint);
    int SetFrameRect(const tagRRECT *textFrame);
    // 0 for a height within the tolerance of 0; a negative height is made positive.
    int SetHeight(double textHeight);
    int SetText(const char *content);
    // Fills the frame with the text's frame turned about the base point by the angle.
    int GetBoundFrame(CRFrame *target) const;

    CRPoint base;
    double height = 0.0;
    double angle = 0.0;
    CXString text;
    tagRRECT frame = {0.0, 0.0, 0.0, 0.0};
    double auxBlock[4] = {0.0, 0.0, 0.0, 0.0};
};
