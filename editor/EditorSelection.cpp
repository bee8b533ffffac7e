/*
 * Clones or deletes the modules the user has selected on the canvas. Both actions take their ids
 * from workingList(), change the processor inside one EditBatch, and rebuild the cards after that
 * batch has closed. Cloning also copies the cables that run between the cloned modules and moves
 * the selection to the copies.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"

#include <map>

namespace
{
// A region selection wins over a single selected module. The list is returned by value, so it
// holds still while the callers change the patch.
std::vector<int> workingList (const PatchCanvas& canvas)
{
    if (! canvas.regionSelection.empty())
        return canvas.regionSelection;
    if (canvas.selectedModule != -1)
        return { canvas.selectedModule };
    return {};
}
} // namespace

void BrimvaleZuzaderAudioProcessorEditor::cloneSelected()
{
    const auto ids = workingList (canvas);
    if (ids.empty())
        return;

    std::map<int, int> copies;
    std::vector<int> copyOrder;
    {
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        for (int id : ids)
        {
            const int newId = processor.duplicateModule (id);
            // A failed copy stays out of the map, and the cable loops below then skip its cables.
            if (newId >= 0 && copies.count (id) == 0)
            {
                copies[id] = newId;
                copyOrder.push_back (newId);
            }
        }

        // A single module is copied without cables, not even one to itself.
        if (ids.size() >= 2)
        {
            // Loops over a snapshot, because addCable changes the list during the loop. With 3
            // copied to 8 and 5 to 9, a cable 3 to 5 is repeated as 8 to 9, while one from 3 to an
            // unselected 7 is not.
            const auto cables = processor.cables;
            for (auto& c : cables)
                if (copies.count (c.fromModule) > 0 && copies.count (c.toModule) > 0)
                    processor.addCable (copies[c.fromModule], c.fromSocket, copies[c.toModule], c.toSocket);

            const auto links = processor.paramCables;
            bool polarityChanged = false;
            for (auto& l : links)
            {
                if (copies.count (l.fromModule) == 0 || copies.count (l.toModule) == 0)
                    continue;
                const int from = copies[l.fromModule], to = copies[l.toModule];
                processor.addParamCable (from, l.fromSocket, to, l.param, l.depth);
                // addParamCable takes no polarity, so the new link is looked up and corrected by
                // hand. That direct write is why the graph is rebuilt below, once for all links.
                for (auto& made : processor.paramCables)
                    if (made.fromModule == from && made.fromSocket == l.fromSocket && made.toModule == to
                        && made.param == l.param && made.bipolar != l.bipolar)
                    {
                        made.bipolar = l.bipolar;
                        polarityChanged = true;
                    }
            }
            if (polarityChanged)
                processor.rebuildProcessGraph();
        }
    }

    canvas.rebuildCards();
    if (copyOrder.size() == 1)
        canvas.selectModule (copyOrder.front());
    else
    {
        // These fields are written directly, so the other selections must be cleared and the
        // repaint requested here. If no copy succeeded, the selection ends up empty.
        canvas.regionSelection = copyOrder;
        canvas.selectedModule = copyOrder.empty() ? -1 : copyOrder.front();
        canvas.selectedCable = -1;
        canvas.selectedParamCable = -1;
        canvas.repaint();
    }
}

void BrimvaleZuzaderAudioProcessorEditor::deleteSelected()
{
    const auto ids = workingList (canvas);
    if (ids.empty())
        return;
    {
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        for (int id : ids)
            processor.removeModule (id);
    }
    canvas.rebuildCards();
}
