"""Independent model of the sound database's queries and ordering.

Reads a data set and a list of queries (JSON) and writes, for each query, the item indices it
should return, in order. Texts are upper-cased one character to one character up to U+FFFF
and compared as UTF-8 bytes.
"""
import json
import sys

MAX_SEARCH_BYTES = 1023


def upper(text):
    out = []
    for c in text:
        u = c.upper()
        out.append(u if ord(c) < 0x10000 and len(u) == 1 else c)
    return "".join(out)


def upper_bytes(text):
    return upper(text).encode("utf-8")


def prepare(search):
    raw = search.encode("utf-8")[:MAX_SEARCH_BYTES].decode("utf-8", errors="ignore")
    return upper_bytes(raw)


def texts_of(value):
    if isinstance(value, str):
        return [value]
    if isinstance(value, list):
        return value
    return []


def evaluate(node, items, live):
    op = node["op"]
    if op == "none":
        return set(live)
    if op == "and":
        result = set(live)
        for child in node["children"]:
            result &= evaluate(child, items, live)
        return result
    if op == "or":
        if not node["children"]:
            return set(live)
        result = set()
        for child in node["children"]:
            result |= evaluate(child, items, live)
        return result
    if op == "not":
        if not node["children"]:
            return set(live)
        return set(live) - evaluate(node["children"][0], items, live)
    if op == "attr":
        return {i for i in live if node["text"] in items[i]["attributes"]}
    if op == "prop":
        want = node["value"]
        return {i for i in live if node["key"] in items[i]["props"]
                and type(items[i]["props"][node["key"]]) is type(want)
                and items[i]["props"][node["key"]] == want}
    if op == "fulltext":
        if not node["text"]:
            return set(live)
        pattern = prepare(node["text"])
        found = set()
        for i in live:
            texts = list(items[i]["attributes"])
            for value in items[i]["props"].values():
                texts += texts_of(value)
            if any(pattern in upper_bytes(t) for t in texts):
                found.add(i)
        return found
    if op == "listsearch":
        if not node["text"]:
            return set(live)
        pattern = prepare(node["text"])
        return {i for i in live
                if any(pattern in upper_bytes(t) for t in texts_of(items[i]["props"].get(node["key"])))}
    if op == "member":
        key, texts, mode = node["key"], node["texts"], node["mode"]

        def having(t):
            return {i for i in live if t in texts_of(items[i]["props"].get(key))}
        if mode == 0:
            result = set()
            for t in texts:
                result |= having(t)
            return result
        if mode == 1:
            result = set(live)
            for t in texts:
                result &= having(t)
            return result
        if mode == 2:
            result = set()
            for t in texts:
                result |= having(t)
            keep = set()
            for i in result:
                value = items[i]["props"].get(key)
                if not isinstance(value, list) or len(value) == 1 or all(t in texts for t in value):
                    keep.add(i)
            return keep
        if mode == 3:
            if texts:
                return set()
            return {i for i in live if any(v == [] for v in items[i]["props"].values())}
        return set()
    if op == "items":
        return {i for i in node["items"] if i in live}
    raise ValueError(op)


def order(found, items, sort):
    ordered = sorted(found)
    if not sort:
        return ordered
    key, blank = sort["key"], sort.get("blank")

    def is_blank(i):
        value = items[i]["props"].get(key)
        return value is None or value == blank

    blanks = [i for i in ordered if is_blank(i)]
    rest = [i for i in ordered if not is_blank(i)]

    def sort_key(i):
        value = items[i]["props"][key]
        if isinstance(value, str):
            return (upper_bytes(value), i)
        return (value, i)
    result = blanks + sorted(rest, key=sort_key)
    if sort.get("descending"):
        result.reverse()
    return result


def main():
    data = json.load(open(sys.argv[1], encoding="utf-8"))
    items = data["items"]
    live = [i for i, item in enumerate(items) if not item["dead"]]
    answers = [order(evaluate(q["node"], items, live), items, q.get("sort")) for q in data["queries"]]
    json.dump(answers, open(sys.argv[2], "w"))


if __name__ == "__main__":
    main()
