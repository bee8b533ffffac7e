// Lumaro's line shapes are edited while the engine reads them: their edits
// and their render work in the shape's own arrays and never take from the
// heap.

#include "AllocationCounting.h"

#include "hosted/lumaro/state/LineGenerator.h"

TEST (LumaroLineShapes, EditsAndRendersNeitherAllocateNorFree)
{
    brvl_lumaro::LineGenerator shape;
    shape.initTriangle();
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 4; ++round)
        {
            shape.addPoint (1, { 0.2f, 0.3f });
            shape.addMiddlePoint (2);
            shape.setPower (0, 3.0f);
            shape.flipHorizontal();
            shape.flipVertical();
            shape.removePoint (1);
            shape.checkLineIsLinear();
            shape.render();
        }
        shape.initLinear();
        shape.initTriangle();
    });
    EXPECT_EQ (shape.getNumPoints(), 3);
}
